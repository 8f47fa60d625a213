#pragma once

#include <QString>

class QMessageBox;

namespace ombrix {

// The frame of the app's message boxes (its confirmations). A box of a window of the app is a sheet of it
// (`NativeSheet`): no frame of its own, hung from the window's top, its first line, which is its title, in bold.
// A box of no window (asked while the popover is closed) is a dialog of its own with its title in the title bar,
// a close button and neither minimise nor maximise (where the window manager follows that wish), wide enough that
// the title bar writes the title whole.
class NativeBoxFrame {
public:
    NativeBoxFrame() = delete;

    // Room for what a title bar holds besides its title: the buttons, the window's icon and the bar's padding, with
    // some to spare for themes whose buttons or font are larger than most.
    static constexpr int kTitleBarRoom = 144;
    // The title bar's font is the window manager's: taken as the application's, bold and somewhat larger.
    static constexpr double kTitleFontScale = 1.2;

    // Call it last: `QMessageBox::setWindowModality` puts back the flags of a plain dialog.
    static void frame(QMessageBox* box, const QString& title);
    // The least width of a box whose title bar shows `title` whole.
    static int leastWidth(const QString& title);
};

} // namespace ombrix
