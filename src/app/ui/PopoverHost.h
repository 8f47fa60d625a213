#pragma once

#include "platform/PanelSide.h"
#include "platform/RootPresses.h"
#include "platform/ScreenAreas.h"
#include "platform/StatusAnchor.h"
#include "platform/ui/WindowFade.h"

#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace ombrix {

// The window that hangs beside the status item and hosts the accounts window: frameless, kept out of task bars,
// pagers and window cycling, 420 points wide. It closes when the application leaves it for another window, but not
// for its own dialogs, menus and alerts, which are parented to it, on a click outside the program's windows and the
// status item while no sheet of its is open (on X11), and on Escape that nothing inside it took. Closing it, by any
// path, is announced once by `closed`. When one of its sheets closes, it takes the keyboard back itself: window
// managers that never give the keyboard to a tool window on their own (openbox) would leave it with none, and those
// that hand it to another program's window as the sheet goes (xfwm4) may do so after the popover took it back. A
// window manager that names the popover active as it shows and then no window, before the user pressed a key or a
// button (mutter with two monitors on a busy machine), has not seen the user leave either: the popover stays, and
// asks for the keyboard once. While a sheet is open, the sheet keeps the keyboard, even when a click on the popover
// gives it to the popover. Its open sheets leave the screen with it and come back over it at its next opening.
// Shown, it stands beside its anchor at whatever height it takes, placed again whenever that height changes. A window
// system's own hide is not a close (kwin hides a utility window that maps while another of the program's is shown,
// and shows it again a moment later): the opening goes on, its fade, its reads and its rules of the keyboard; a
// popover the window system keeps minimized closes, as it would had the user left it.
class PopoverHost : public QWidget {
    Q_OBJECT
public:
    // `presses`: where the user's presses outside the program's windows are heard from (`RootPresses`).
    explicit PopoverHost(QWidget* parent = nullptr, RootPresses::Source presses = RootPresses::Source::display);
    ~PopoverHost() override;

    // The widget shown inside, owned from now on; the previous one is deleted. Null: empty.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // The room the popover has for `anchor` on `screens`: its screen's area free of panels on the panel's side of the
    // anchor; none without screens.
    static std::optional<QRectF> availableFor(const QRectF& anchor, const ScreenAreas& screens);
    // Where a popover of `size` goes for `anchor`: centred on it, on the panel's side (under an anchor in the top half
    // of its screen, above one in the bottom half), inside the free area and never over the anchor.
    static QRectF place(const QSizeF& size, const QRectF& anchor, const std::optional<PanelSide::Screen>& screen);

    // Where the compositor places every window (Wayland): the popover becomes a dialog of a fixed size, which the
    // compositor floats and centres, titled with the application's name. Before the first showing.
    void setFloating();
    bool floating() const { return m_floating; }

    // Where the status item is now, on the screens the popover was shown on, for a click on it to be told from one
    // outside, with the screen it is only guessed on; none: not known.
    using ItemFrame = std::function<std::optional<StatusAnchor::Place>(const ScreenAreas&)>;
    void setItemFrame(ItemFrame frame) { m_itemFrame = std::move(frame); }

    // Whether the window manager names active a window of another program, which the user works in now; none: as
    // the X server says (`X11Clients::otherProgramActive`), and never where the program does not run on X11.
    using OtherProgramActive = std::function<bool()>;
    void setOtherProgramActive(OtherProgramActive active) { m_otherProgramActive = std::move(active); }

    // The popover's height from now on; an open one is placed again under its anchor, on `screens`.
    void setPanelHeight(double height, const ScreenAreas& screens);
    // Shows the popover under `anchor` on `screens`, as the opening read them (a floating one where the compositor
    // puts it), and gives it the keyboard; fades in when `animated`.
    void showUnder(const QRectF& anchor, const ScreenAreas& screens, bool animated);
    // The same on the screens as they are now.
    void showUnder(const QRectF& anchor, bool animated);
    bool shown() const { return isVisible(); }
    // While hidden: lays the popover out and draws it once, unseen, so that its next opening finds ready what a
    // first one makes for the first time (the polish, the layout, the fonts and pictures of the shown page).
    void prepare();

signals:
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void closeUnlessOwnWindowIsActive();
    // A pointer button was pressed somewhere on the screen while the popover is open.
    void pressedAnywhere();
    // A key was pressed, in the program's windows or anywhere on the screen where every press is heard.
    void keyPressedAnywhere();
    bool otherProgramActive() const;
    bool ownsActiveWindow() const;
    void releaseWindow();
    // Hides the open sheets with the popover, to be shown again at its next opening.
    void putSheetsAway();
    // Brings a sheet open over the hidden popover forward, and shows the sheets put away again.
    void bringBackSheets();
    // The popover has the keyboard while a sheet of its is open: the keyboard to the last sheet, asked of the window
    // manager for the `asked`+1st time since the popover became active.
    void keepKeyboardOnSheet(int asked);
    // After a sheet closed: the keyboard to the sheet still open, if one is, else to the popover, whose focus comes
    // back to the control that held it before.
    void takeKeyboardBack();
    // The user pressed a key or a button, or the popover went: where the keyboard goes from now on is the user's doing.
    void userPressed();
    // Ends the time after a sheet closed in which another window of ours taking the keyboard is not the user's doing.
    void leaveSheetEpisode();
    // Watches the application's events for the user's first press while it is awaited.
    void awaitPresses();
    // The sheets and dialogs of the popover that are on the screen (menus, which close with it, are not).
    QList<QWidget*> openSheets() const;

    QPointer<QWidget> m_content;
    // A sheet has just closed and the keyboard is being taken back: the activation it left behind, on no window yet,
    // is not the user leaving.
    bool m_sheetClosed = false;
    // A sheet has closed and the user has pressed no key and no button since: anywhere on the screen where the
    // presses are heard, else in the program's windows.
    bool m_sheetLeft = false;
    // The popover has shown and the user has pressed no key and no button since, heard as a closed sheet's are; and
    // whether the keyboard was asked back in that time.
    bool m_untouched = false;
    bool m_askedBack = false;
    RootPresses m_presses;
    ItemFrame m_itemFrame;
    OtherProgramActive m_otherProgramActive;
    // The screens as the showing read them: a press outside asks the window system nothing more.
    ScreenAreas m_screens;
    // The sheets hidden with the popover, and whether they are being hidden: not closed, so no keyboard to take back.
    QList<QPointer<QWidget>> m_putAway;
    bool m_puttingAway = false;
    QRectF m_anchor;
    WindowFade m_fade;
    // Runs from a hide of the window system's while the popover stays shown to Qt, until the window is back.
    QTimer m_hiddenBySystem;
    bool m_floating = false;
    // The shortest the floating popover has been since it was shown: the compositor centred it at one of the heights
    // it had before it first drew, and the shortest leaves the least room under it.
    double m_shortestShown = 0;
};

} // namespace ombrix
