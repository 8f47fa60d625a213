#include "design/ui/NativeSheet.h"

#include "design/ui/NativeBoxFrame.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace ombrix {
namespace {

// A sheet hangs from the window's top edge, centred on it, and stays on the screen.
TEST(NativeSheet, HangsFromTheWindowsTopCentredAndStaysOnTheScreen) {
    const QRect screen(0, 0, 1280, 800);
    const struct {
        const char* what;
        QRect over;
        QSize size;
        QRect expected;
    } rows[] = {
        {"centred under the window's top", QRect(800, 28, 420, 600), QSize(320, 150), QRect(850, 28, 320, 150)},
        {"as wide as the window", QRect(800, 28, 420, 600), QSize(420, 520), QRect(800, 28, 420, 520)},
        {"kept inside the right edge", QRect(1000, 28, 280, 300), QSize(420, 200), QRect(860, 28, 420, 200)},
        {"raised to stay above the bottom", QRect(800, 500, 420, 280), QSize(420, 520), QRect(800, 280, 420, 520)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NativeSheet::placement(row.over, row.size, screen), row.expected) << row.what;
    EXPECT_EQ(NativeSheet::placement(QRect(10, 20, 100, 100), QSize(50, 50), QRect()), QRect(35, 20, 50, 50))
        << "no screen known: no clamping";
}

TEST(NativeSheet, IsAFramelessDialogUnderItsOwnTitleModalToItsWindow) {
    QWidget window;
    NativeSheet sheet(QStringLiteral("Rename account"), &window);
    EXPECT_EQ(sheet.windowType(), Qt::Dialog);
    EXPECT_TRUE(sheet.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Rename account"));
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.parentWidget(), &window);
}

// An open sheet follows its window as the window changes height (a waiting session comes or goes) or moves: over a
// bottom panel the window grows and shrinks upwards, and the sheet stays hung from its top edge.
TEST(NativeSheet, StaysHungFromItsWindowAsTheWindowGrowsShrinksAndMoves) {
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.setGeometry(300, 260, 420, 300);
    window.show();
    NativeSheet sheet(QStringLiteral("Rename account"), &window);
    sheet.setFixedSize(320, 150);
    sheet.open();
    test::drainEvents();
    const QRect available = window.screen()->availableGeometry();
    ASSERT_EQ(sheet.geometry(), NativeSheet::placement(window.geometry(), sheet.size(), available));

    const struct {
        const char* what;
        QRect window;
    } steps[] = {
        {"grown upwards", QRect(300, 120, 420, 440)},
        {"shrunk downwards", QRect(300, 380, 420, 180)},
        {"moved sideways", QRect(200, 380, 420, 180)},
        {"grown downwards", QRect(200, 380, 420, 210)},
    };
    for (const auto& step : steps) {
        window.setGeometry(step.window);
        test::drainEvents();
        EXPECT_EQ(sheet.geometry(), NativeSheet::placement(window.geometry(), sheet.size(), available)) << step.what;
        EXPECT_EQ(sheet.y(), step.window.top()) << step.what;
    }

    // A closed sheet stays where it was left; it places itself again when it shows.
    sheet.hide();
    window.setGeometry(300, 200, 420, 300);
    test::drainEvents();
    EXPECT_EQ(sheet.y(), 380);
    sheet.open();
    test::drainEvents();
    EXPECT_EQ(sheet.y(), 200);
}

// The window system can have a shown sheet elsewhere than where it hangs: a window manager places a new window
// itself, and a size change goes out with the position Qt last read back, which can be the corner of the screen while
// the window manager is still taking the sheet on. The sheet goes back where it hangs, in the window system's record
// as in its own.
TEST(NativeSheet, GoesBackWhereItHangsWhenTheWindowSystemHasItElsewhere) {
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.setGeometry(300, 260, 420, 300);
    window.show();
    NativeSheet sheet(QStringLiteral("Resume elsewhere"), &window);
    const QRect available = window.screen()->availableGeometry();
    const struct {
        const char* what;
        std::function<void()> elsewhere;
    } cases[] = {
        {"moved to the corner", [&] { sheet.windowHandle()->setPosition(0, 0); }},
        {"grown from the corner before the widget heard of it",
         [&] {
             sheet.windowHandle()->setPosition(0, 0);
             sheet.setFixedHeight(sheet.height() + 120);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sheet.setFixedSize(420, 220);
        sheet.open();
        test::drainEvents();
        c.elsewhere();
        test::drainEvents();
        const QRect hung = NativeSheet::placement(window.geometry(), sheet.size(), available);
        EXPECT_EQ(sheet.geometry(), hung);
        EXPECT_EQ(sheet.windowHandle()->geometry(), hung);
        sheet.hide();
    }
}

// A message box of a window is a sheet of it, its first line (the title) in bold; a box of no window is a dialog
// with a title bar that holds a close button only.
TEST(NativeBoxFrame, ABoxOfAWindowIsASheetAndABoxOfNoneHasATitleBarWithACloseButtonOnly) {
    for (const QString& title : {QStringLiteral("Refresh accounts?"), QStringLiteral("Actualiser les comptes ?"),
                                 QStringLiteral("Remplacer la commande ombrix ?")}) {
        QWidget window;
        QMessageBox sheet(&window);
        sheet.setText(title);
        sheet.setWindowModality(Qt::WindowModal); // which gives the box a plain dialog's flags again
        NativeBoxFrame::frame(&sheet, title);
        EXPECT_TRUE(NativeSheet::hung(&sheet));
        EXPECT_EQ(sheet.windowTitle(), title);
        EXPECT_TRUE(sheet.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet.parentWidget(), &window);
        EXPECT_TRUE(sheet.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->font().bold());

        QMessageBox box;
        box.setText(QStringLiteral("?"));
        box.setWindowModality(Qt::ApplicationModal);
        NativeBoxFrame::frame(&box, title);
        EXPECT_FALSE(NativeSheet::hung(&box));
        EXPECT_EQ(box.windowTitle(), title);
        EXPECT_EQ(box.windowType(), Qt::Dialog);
        EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowTitleHint));
        EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    }
}

} // namespace
} // namespace ombrix
