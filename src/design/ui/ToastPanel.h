#pragma once

#include "design/Toast.h"
#include "platform/ScreenAreas.h"
#include "platform/WindowingSystem.h"

#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace ombrix {

// The toast's window and content: frameless, above other windows, never activated. Only the footprint of a staying
// toast (its pill and the band around it) takes clicks, whatever size the window had before; everywhere else, and for
// a passing toast everywhere, clicks go through to what lies below.
//
// The window is also cut to the footprint: a window manager frames it, and the frame takes the clicks the window lets
// through unless it is cut alike (openbox copies a window's shape to its frame, not where it takes input; on the
// footprint of a passing toast, its frame takes them). Its margins are transparent, which takes a compositing manager. Without one (asked each time a toast shows) the window
// is cut to the pill as it shows at each frame, so no black margin covers the panel; the pill has no shadow to lose.
//
// Where the window manager centres every window it manages (sway), the toast, which never takes focus, is left
// unmanaged and stays where it is put, as a menu does. The compositor then stacks it by the order it maps in: shown
// while a menu of ours is open, it would cover the menu beside the same icon, so it waits for the menu to close (on
// other desktops it stays under the menu).
class PillView : public QWidget {
public:
    explicit PillView(QWidget* parent = nullptr, bool unmanaged = WindowingSystem::managerCentresWindows());

    bool unmanaged() const { return m_unmanaged; }
    // Shows the window (see above for when it waits), or takes it away, a wait included.
    void orderFront();
    void orderOut();

    // Whether a compositing manager draws translucent windows now; by default asked of the X11 display, and true
    // where Qt runs on no X11 display.
    void setCompositing(std::function<bool()> compositing) { m_compositing = std::move(compositing); }
    // Whether the window is cut to the pill now.
    bool shaped() const { return m_shaped; }

    // The part of the window the toast covers, in its own points; nothing outside it shows or takes a click.
    void setFootprint(const QRectF& footprint);
    // Empty `press`: transparent to the mouse. Otherwise the window takes the pointer on its footprint, and a click
    // on `pill` runs `press`.
    void setPress(const QRectF& pill, std::function<void()> press);
    const QRectF& pill() const { return m_pill; }
    bool pressable() const { return bool(m_press); }

    void setComposition(std::shared_ptr<const Toast::Composition> composition);
    // Draws frames while the composition's animations run, then stops.
    void animate();
    bool animating() const { return m_frames.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setTransparentForInput(bool transparent);
    // Watches `menu` for its closing (none: no menu).
    void watch(QWidget* menu);
    // The window's shape: the pill as it shows now when cut to it, within the footprint.
    void reshape();
    // Tells the X server where the window takes the pointer, after whatever Qt said of it.
    void sayInput();

    bool m_unmanaged;
    // Whether the window waits for an open menu to close before it shows, and that menu.
    bool m_waiting = false;
    QPointer<QWidget> m_waitingFor;
    std::function<bool()> m_compositing;
    bool m_shaped = false;
    QRegion m_shape;
    std::function<void()> m_press;
    QRectF m_pill;
    QRectF m_footprint;
    std::shared_ptr<const Toast::Composition> m_composition;
    QTimer m_frames;
};

// The panel behind `Toast` on this desktop.
class ToastPanel : public Toast::Panel {
public:
    ToastPanel();
    ~ToastPanel() override;

    QList<Toast::Screen> screens() const override;
    // The screens of a placement as the toast reads them.
    static QList<Toast::Screen> screensOf(const ScreenAreas& screens);
    double ownScale() const override;
    void present(const QRectF& frame, std::shared_ptr<const Toast::Composition> composition,
                 const QRectF& footprint) override;
    void setPress(const QRectF& pill, std::function<void()> press) override;
    void orderFront() override;
    void orderOut() override;
    void animate() override;

    PillView& host() { return *m_host; }

private:
    std::unique_ptr<PillView> m_host;
};

} // namespace ombrix
