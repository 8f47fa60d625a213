#include "app/ui/PopoverHost.h"

#include "design/ui/NativeBoxFrame.h"
#include "design/ui/NativeSheet.h"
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
// not asked again. A press or a key since the showing, or a desktop where a click on another program's window may go
// unheard, makes it the user's doing: the popover closes.
TEST(PopoverHost, TheWindowManagerNamingNoWindowBeforeAnyPressLeavesThePopoverOpen) {
    struct Case {
        const char* what;
        RootPresses::Source presses;
        std::function<void(PopoverHost&)> between;
        bool stays;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PopoverHost popover(nullptr, c.presses);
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
