#include "app/ui/PopoverHost.h"

#include "design/ui/NativeBoxFrame.h"
#include "design/ui/NativeSheet.h"
#include "platform/ScreenAreas.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// A sheet of the popover (the rename sheet's frame), or a box (a confirmation's), closed by default when done with.
QDialog* makeSheet(PopoverHost& popover, bool box) {
    QDialog* sheet = nullptr;
    if (box) {
        auto* made = new QMessageBox(&popover);
        made->setText(QStringLiteral("Refresh accounts?"));
        made->addButton(QMessageBox::Cancel);
        made->setWindowModality(Qt::WindowModal);
        NativeBoxFrame::frame(made, made->text());
        sheet = made;
    } else {
        sheet = new NativeSheet(QStringLiteral("Rename account"), &popover);
        sheet->setFixedSize(320, 150);
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    return sheet;
}

// When a sheet or a box of the popover closes, by any of its ways, the popover is the active window again and the
// keyboard is back on the control that had it before the sheet opened; a sheet still open keeps it instead.
TEST(PopoverHost, ASheetThatClosesHandsTheKeyboardBackToWhereItWasInThePopover) {
    PopoverHost popover;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* first = new QPushButton(QStringLiteral("First"), content);
    auto* second = new QPushButton(QStringLiteral("Second"), content);
    column->addWidget(first);
    column->addWidget(second);
    popover.setContent(content);
    popover.showUnder(QRectF(380, 0, 24, 24), false);
    ASSERT_TRUE(test::spinUntil([&] { return popover.isActiveWindow(); }, 2s));
    second->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), second);

    const struct {
        const char* what;
        bool box;
        std::function<void(QDialog&)> close;
    } cases[] = {
        {"sheet accepted", false, [](QDialog& sheet) { sheet.accept(); }},
        {"sheet rejected", false, [](QDialog& sheet) { sheet.reject(); }},
        {"box cancelled", true, [](QDialog& box) { box.reject(); }},
        {"box closed", true, [](QDialog& box) { box.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog* sheet = makeSheet(popover, c.box);
        sheet->open();
        ASSERT_TRUE(test::spinUntil([&] { return sheet->isActiveWindow(); }, 2s));
        c.close(*sheet);
        EXPECT_TRUE(test::spinUntil([&] { return popover.isActiveWindow(); }, 2s));
        EXPECT_EQ(QApplication::focusWidget(), second);
        EXPECT_TRUE(popover.isVisible());
    }

    // Of two sheets, the one left open has the keyboard once the other closes.
    auto* under = new NativeSheet(QStringLiteral("Resume elsewhere"), &popover);
    under->setAttribute(Qt::WA_DeleteOnClose);
    under->open();
    auto* over = new NativeSheet(QStringLiteral("Rename account"), &popover);
    over->setAttribute(Qt::WA_DeleteOnClose);
    over->open();
    ASSERT_TRUE(test::spinUntil([&] { return over->isActiveWindow(); }, 2s));
    over->reject();
    EXPECT_TRUE(test::spinUntil([&] { return under->isActiveWindow(); }, 2s));
    under->reject();
    EXPECT_TRUE(test::spinUntil([&] { return popover.isActiveWindow(); }, 2s));
    EXPECT_EQ(QApplication::focusWidget(), second);
}

// A click on the popover while a sheet or a box of its is open: the window manager gives the popover the keyboard
// (the application's active window, as Qt makes it on the window manager's word), which the sheet blocks. The sheet
// takes it back, every time.
TEST(PopoverHost, AnOpenSheetKeepsTheKeyboardWhenThePopoverIsActivated) {
    PopoverHost popover;
    popover.setContent(new QPushButton(QStringLiteral("First")));
    popover.showUnder(QRectF(380, 0, 24, 24), false);
    ASSERT_TRUE(test::spinUntil([&] { return popover.isActiveWindow(); }, 2s));
    for (const bool box : {false, true}) {
        SCOPED_TRACE(box ? "box" : "sheet");
        QDialog* sheet = makeSheet(popover, box);
        sheet->open();
        ASSERT_TRUE(test::spinUntil([&] { return sheet->isActiveWindow(); }, 2s));
        for (int click = 1; click <= 2; ++click) {
            QApplication::setActiveWindow(&popover);
            ASSERT_EQ(QApplication::activeWindow(), &popover);
            EXPECT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == sheet; }, 2s))
                << "after click " << click;
        }
        sheet->reject();
        EXPECT_TRUE(test::spinUntil([&] { return popover.isActiveWindow(); }, 2s));
        EXPECT_TRUE(popover.isVisible());
    }
}

// The window manager gives the keyboard a closed sheet leaves to a window of its choice: openbox gives it to an
// ordinary window of the application (the activity window) rather than to the popover, a tool window, and it may do so
// after the popover has taken it back. The popover takes it back again and stays open; another window the user then
// chooses, with a click, closes it.
TEST(PopoverHost, TheKeyboardComesBackFromAnotherWindowOfOursTheSheetLeftItTo) {
    QWidget other;
    other.setGeometry(40, 300, 200, 150);
    other.show();
    ASSERT_TRUE(test::spinUntil([&] { return other.isActiveWindow(); }, 2s));
    PopoverHost popover;
    popover.setContent(new QPushButton(QStringLiteral("First")));
    popover.showUnder(QRectF(380, 0, 24, 24), false);
    ASSERT_TRUE(test::spinUntil([&] { return popover.isActiveWindow(); }, 2s));

    auto* sheet = new NativeSheet(QStringLiteral("Resume elsewhere"), &popover);
    sheet->setFixedSize(320, 150);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    ASSERT_TRUE(test::spinUntil([&] { return sheet->isActiveWindow(); }, 2s));
    sheet->reject();
    ASSERT_TRUE(test::spinUntil([&] { return popover.isActiveWindow(); }, 2s));
    other.activateWindow(); // the window manager's late choice
    EXPECT_TRUE(test::spinUntil([&] { return popover.isActiveWindow(); }, 2s));
    test::drainEvents();
    EXPECT_TRUE(popover.isVisible());

    const QPointF inside(10, 10);
    QMouseEvent click(QEvent::MouseButtonPress, inside, other.mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&other, &click);
    other.activateWindow();
    EXPECT_TRUE(test::spinUntil([&] { return !popover.isVisible(); }, 2s)) << "the user went to another window";
}

// The window manager names the popover active as it shows, then no window (mutter, with two monitors on a busy
// machine: the keyboard stays on its own window that takes no keys). Before the user pressed anything, that is not
// the user leaving: the popover stays and asks for the keyboard once, and a window manager that refuses it again is
// not asked again; a key typed then, which reaches no window of the program, closes it. A press or a key since the
// showing, a desktop where a click on another program's window may go unheard, or another program's window named
// active (one that took the keyboard by itself, as a password prompt does) makes it the user's doing: the popover
// closes and leaves the keyboard where it went.
TEST(PopoverHost, TheWindowManagerNamingNoWindowBeforeAnyPressLeavesThePopoverOpen) {
    struct Case {
        const char* what;
        RootPresses::Source presses;
        std::function<void(PopoverHost&)> between;
        bool stays;
        bool otherProgram = false;
    };
    const auto send = [](PopoverHost& popover, QEvent&& event) { QApplication::sendEvent(&popover, &event); };
    const Case cases[] = {
        {"nothing pressed", RootPresses::Source::played, [](PopoverHost&) {}, true},
        {"a press on the popover between", RootPresses::Source::played,
         [&send](PopoverHost& popover) {
             const QPointF inside(10, 10);
             send(popover, QMouseEvent(QEvent::MouseButtonPress, inside, popover.mapToGlobal(inside), Qt::LeftButton,
                                       Qt::LeftButton, Qt::NoModifier));
         },
         false},
        {"a key between", RootPresses::Source::played,
         [&send](PopoverHost& popover) { send(popover, QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier)); },
         false},
        {"nothing pressed where presses on other windows go unheard", RootPresses::Source::display, [](PopoverHost&) {},
         false},
        {"another program's window named active with nothing pressed", RootPresses::Source::played, [](PopoverHost&) {},
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PopoverHost popover(nullptr, c.presses);
        popover.setOtherProgramActive([&c] { return c.otherProgram; });
        popover.setContent(new QPushButton(QStringLiteral("First")));
        popover.showUnder(QRectF(380, 0, 24, 24), false);
        ASSERT_TRUE(test::spinUntil([&] { return popover.isActiveWindow(); }, 2s));
        c.between(popover);

        // The window manager's own window, which is none of the program's.
        QWindow nowhere;
        nowhere.setGeometry(0, 700, 10, 10);
        nowhere.show();
        // What the window manager and the popover did: the popover's activations since, and its deactivations.
        struct Activations : QObject {
            int asked = 0;
            int left = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                asked += event->type() == QEvent::WindowActivate;
                left += event->type() == QEvent::WindowDeactivate;
                return false;
            }
        } seen;
        popover.installEventFilter(&seen);
        nowhere.requestActivate();
        if (!c.stays) {
            EXPECT_TRUE(test::spinUntil([&] { return !popover.isVisible(); }, 2s));
            EXPECT_EQ(seen.asked, 0) << "the keyboard taken back";
            continue;
        }
        EXPECT_TRUE(test::spinUntil([&] { return seen.left == 1 && popover.isActiveWindow(); }, 2s))
            << "the keyboard asked back";
        nowhere.requestActivate();
        ASSERT_TRUE(test::spinUntil([&] { return seen.left == 2; }, 2s));
        test::drainEvents();
        EXPECT_TRUE(popover.isVisible());
        EXPECT_FALSE(popover.isActiveWindow()) << "asked again";
        EXPECT_EQ(seen.asked, 1);

        // A key typed now lands in the window manager's window, where the program hears it.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&nowhere, &key);
        EXPECT_TRUE(test::spinUntil([&] { return !popover.isVisible(); }, 2s)) << "a key typed elsewhere";
    }
}

// kwin refuses the popover the keyboard when another program's window took it as the popover mapped: Qt still counts
// the popover active, but the window manager names that window active and the keys go there. A key heard then is the
// user working elsewhere: the popover closes, once, and asks for nothing. Named active itself, it stays for its keys.
TEST(PopoverHost, AKeyHeardWhileTheWindowManagerNamesAnotherProgramsWindowActiveClosesIt) {
    for (const bool otherProgram : {true, false}) {
        SCOPED_TRACE(otherProgram ? "another program's window named active" : "the popover named active");
        PopoverHost popover(nullptr, RootPresses::Source::played);
        popover.setOtherProgramActive([&otherProgram] { return otherProgram; });
        popover.setContent(new QPushButton(QStringLiteral("First")));
        int closed = 0;
        QObject::connect(&popover, &PopoverHost::closed, [&closed] { ++closed; });
        popover.showUnder(QRectF(380, 0, 24, 24), false);
        ASSERT_TRUE(test::spinUntil([&] { return popover.isActiveWindow(); }, 2s));
        struct Activations : QObject {
            int asked = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                asked += event->type() == QEvent::WindowActivate;
                return false;
            }
        } seen;
        popover.installEventFilter(&seen);

        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&popover, &key);
        test::drainEvents();
        EXPECT_EQ(popover.isVisible(), !otherProgram);
        EXPECT_EQ(closed, otherProgram ? 1 : 0);
        EXPECT_EQ(seen.asked, 0) << "the keyboard asked back";
        popover.removeEventFilter(&seen);
    }
}

// The window system hides the popover as it shows and gives it back a moment later (kwin does so with a utility
// window that maps while another of the program's is on the screen): no close. The fade goes on to its end and no
// closing is told. Hidden so and then closed by Escape, or kept hidden, the popover closes, and tells it once.
TEST(PopoverHost, AHideOfTheWindowSystemsWhileItShowsIsNoClose) {
    const struct {
        const char* what;
        std::function<void(PopoverHost&)> then;
        bool closes;
    } cases[] = {
        {"given back as it fades",
         [](PopoverHost& popover) { popover.windowHandle()->setWindowStates(Qt::WindowNoState); }, false},
        {"closed by Escape while hidden",
         [](PopoverHost& popover) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&popover, &escape);
         },
         true},
        {"kept hidden", [](PopoverHost&) {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PopoverHost popover;
        popover.setContent(new QPushButton(QStringLiteral("First")));
        int closings = 0;
        QObject::connect(&popover, &PopoverHost::closed, [&closings] { ++closings; });
        popover.showUnder(QRectF(380, 0, 24, 24), true);
        ASSERT_LT(popover.windowOpacity(), 1);
        popover.windowHandle()->setWindowStates(Qt::WindowMinimized);
        ASSERT_TRUE(test::spinUntil([&] { return popover.isMinimized(); }, 2s));
        EXPECT_EQ(closings, 0);
        c.then(popover);
        if (c.closes) {
            EXPECT_TRUE(test::spinUntil([&] { return !popover.isVisible(); }, 5s));
            test::drainEvents();
            EXPECT_EQ(closings, 1);
            continue;
        }
        EXPECT_TRUE(test::spinUntil([&] { return popover.windowOpacity() == 1; }, 2s)) << "the fade stopped";
        EXPECT_FALSE(test::spinUntil([&] { return !popover.isVisible() || closings > 0; }, 1500ms));
        EXPECT_TRUE(popover.shown());
    }
}

// Under an icon on a bottom panel, the shown popover stands on the panel's side at whatever height it takes: grown
// by its page's minimum while it shows, or before it shows, its foot stays above the icon and inside the free area,
// placed as an opening at that height would place it.
TEST(PopoverHost, APopoverThatGrowsIsPlacedAgainBesideItsAnchor) {
    const QRectF frame(0, 0, 800, 600);
    ScreenAreas::Screen screen;
    screen.sides = {frame, frame.adjusted(0, 0, 0, -30)};
    screen.primary = true;
    screen.reserved = true;
    const ScreenAreas screens({screen});
    const QRectF anchor(760, 573, 24, 24);
    constexpr int kStarts = 260;
    constexpr int kGrown = 308;
    for (const bool whileShown : {true, false}) {
        SCOPED_TRACE(whileShown ? "grown while shown" : "grown before it shows");
        PopoverHost popover;
        auto* page = new QWidget;
        popover.setContent(page);
        popover.setPanelHeight(kStarts, screens);
        if (!whileShown)
            page->setMinimumHeight(kGrown);
        popover.showUnder(anchor, screens, false);
        if (whileShown) {
            ASSERT_EQ(popover.geometry(), PopoverHost::place(QSizeF(420, kStarts), anchor, screen.sides).toRect());
            page->setMinimumHeight(kGrown);
        }
        EXPECT_TRUE(test::spinUntil([&] { return popover.height() == kGrown; }, 2s));
        EXPECT_EQ(popover.geometry(), PopoverHost::place(QSizeF(420, kGrown), anchor, screen.sides).toRect());
        EXPECT_LE(popover.geometry().bottom(), anchor.top());
    }
}

// Closed from outside while a sheet or a box of its is open (a click on the icon, another launch), the popover takes
// it off the screen unfinished; its next opening shows it again, over it with the keyboard. One closed meanwhile stays
// closed, and the popover then has the keyboard.
TEST(PopoverHost, AnOpenSheetLeavesWithThePopoverAndComesBackWithIt) {
    PopoverHost popover;
    popover.setContent(new QPushButton(QStringLiteral("First")));
    const QRectF anchor(380, 0, 24, 24);
    popover.showUnder(anchor, false);
    ASSERT_TRUE(test::spinUntil([&] { return popover.isActiveWindow(); }, 2s));
    for (const bool box : {false, true}) {
        SCOPED_TRACE(box ? "box" : "sheet");
        QDialog* sheet = makeSheet(popover, box);
        bool finished = false;
        QObject::connect(sheet, &QDialog::finished, [&finished] { finished = true; });
        sheet->open();
        ASSERT_TRUE(test::spinUntil([&] { return sheet->isActiveWindow(); }, 2s));
        popover.hide();
        EXPECT_FALSE(sheet->isVisible()) << "left alone on the screen";
        popover.showUnder(anchor, false);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(test::spinUntil([&] { return sheet->isActiveWindow(); }, 2s));
        EXPECT_FALSE(finished);
        sheet->reject();
        EXPECT_TRUE(finished);
        EXPECT_TRUE(test::spinUntil([&] { return popover.isActiveWindow(); }, 2s));
    }

    QPointer<QDialog> closed = makeSheet(popover, false);
    closed->open();
    ASSERT_TRUE(test::spinUntil([&] { return closed->isActiveWindow(); }, 2s));
    popover.hide();
    closed->close();
    popover.showUnder(anchor, false);
    EXPECT_TRUE(test::spinUntil([&] { return !closed; }, 2s));
    EXPECT_TRUE(test::spinUntil([&] { return popover.isActiveWindow(); }, 2s));
}

} // namespace
} // namespace ombrix
