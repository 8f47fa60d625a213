#pragma once

#include <QFocusFrame>
#include <QList>
#include <QPointer>
#include <QRectF>

#include <functional>

namespace ombrix {

// The ring a control of the app shows while it holds the keyboard focus and the user works with the keyboard: an
// outline in the accent colour along the control's edge with a thin line of the window's colour inside it (so the
// ring also reads on a control filled with the accent colour), laid over the control, its label included, as a child
// that takes no clicks and that assistive technologies do not see. An outline that reaches past the control (around
// a card whose content runs to its edge, so that the ring hides none of it) is laid over the nearest widget around
// the control that has room for it. Whether the user works with the keyboard is what the last key or button pressed
// in the application says: Tab shows the ring on the control it reaches; a click hides every ring, also when it
// moves the focus (a click on a control, or one that replaces the page that held the focus); a window that opens
// shows none on the control it focuses first, unless a key opened it (pressed in the application, or as its opener
// tells).
class NativeFocusRing : public QFocusFrame {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 2;
    static constexpr qreal kInner = 1.5;
    static constexpr double kOpacity = 0.8;

    // The ring's outer edge, in the control's own coordinates: a rectangle with rounded corners, which may reach
    // past the control's own rectangle.
    struct Outline {
        QRectF bounds;
        qreal radius = 0;
    };
    using Shape = std::function<Outline(const QWidget& control)>;

    // Rings `control`, which owns the ring from then on: along its rectangle rounded by `radius`, or along `shape`.
    NativeFocusRing(QWidget* control, qreal radius);
    NativeFocusRing(QWidget* control, Shape shape);

    // The next showing of `window` comes from the keyboard, by a key pressed outside the application (a launch
    // typed in a terminal): it shows the ring on the control it focuses first.
    static void opensFromKeyboard(QWidget* window);
    // Whether the user works with the keyboard now: what lights the rings.
    static bool keyboardInUse();

    // The control's ring; none when it has none.
    static NativeFocusRing* of(const QWidget* control);

    // Whether the ring is drawn now, and where.
    bool lit() const { return isVisible(); }
    Outline outline() const { return m_control ? m_shape(*m_control) : Outline{}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    // Lays the ring over the widget that has room for its outline, there.
    void place();
    // Back inside the control, where it waits unlit.
    void putAway();

    // Null once the control is gone, while the ring waits for its deferred deletion.
    QPointer<QWidget> m_control;
    Shape m_shape;
    QPoint m_origin;                    // the control's top left corner in the ring's own coordinates
    QList<QPointer<QWidget>> m_between; // the widgets from the control up to the ring's host, watched while lit
};

} // namespace ombrix
