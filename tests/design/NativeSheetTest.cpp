#include "design/ui/NativeSheet.h"

#include "design/ui/NativeBoxFrame.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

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

// A message box of a window is a sheet of it, its first line (the title) in bold; a box of no window is a dialog
// with a title bar that holds a close button only, wide enough that the title reads whole there.
TEST(NativeBoxFrame, ABoxOfAWindowIsASheetAndABoxOfNoneIsWideEnoughForItsTitle) {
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
        box.show();
        test::drainEvents();
        EXPECT_GE(box.width(), NativeBoxFrame::leastWidth(title)) << title.toStdString();
        EXPECT_GT(NativeBoxFrame::leastWidth(title), QFontMetrics(box.font()).horizontalAdvance(title));
        box.hide();
    }
}

} // namespace
} // namespace ombrix
