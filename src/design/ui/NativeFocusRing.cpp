#include "design/ui/NativeFocusRing.h"

#include "design/ui/NativeTone.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace ombrix {

namespace {

constexpr char kRing[] = "ombrixFocusRing";

constexpr char kOpensFromKeyboard[] = "ombrixOpensFromKeyboard";

// Whether the user works with the keyboard: the last key or button pressed anywhere in the application says so,
// and a window that opens starts without, unless a key opened it.
// One watch for all the rings, made with the first; each ring follows its changes.
class InputWatch : public QObject {
    Q_OBJECT
public:
    static InputWatch& instance() {
        static InputWatch* watch = [] {
            auto* made = new InputWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(made);
            return made;
        }();
        return *watch;
    }

    bool keyboard() const { return m_keyboard; }

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride: // a key that a shortcut takes reaches no widget as a key press
            set(true);
            // The filter sees the key before its handler runs; the queued call runs once the event loop has come
            // back, after the handler and all it did at once (a window it opened among it).
            ++m_keyHandled;
            QMetaObject::invokeMethod(
                this, [this] { --m_keyHandled; }, Qt::QueuedConnection);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            set(false);
            break;
        case QEvent::Show:
            // A window that opens for the user starts without a ring until a key is pressed in it, unless a key
            // opened it: then its first control shows the ring, the controls the style draws included. A menu, a
            // tooltip or a toast is no such window: the ring stays on the control the keyboard reached.
            if (auto* window = qobject_cast<QWidget*>(watched);
                window && window->isWindow() && window->windowType() != Qt::Popup &&
                window->windowType() != Qt::ToolTip && !window->testAttribute(Qt::WA_ShowWithoutActivating)) {
                const bool byKey = m_keyHandled > 0 || window->property(kOpensFromKeyboard).toBool();
                window->setProperty(kOpensFromKeyboard, QVariant());
                if (byKey)
                    window->setAttribute(Qt::WA_KeyboardFocusChange);
                set(byKey);
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;

    void set(bool keyboard) {
        if (m_keyboard == keyboard)
            return;
        m_keyboard = keyboard;
        emit changed();
    }

    bool m_keyboard = false;
    int m_keyHandled = 0; // key presses whose handlers run now
};

// The rounded rectangle `inset` inside the outline.
QPainterPath inside(const NativeFocusRing::Outline& outline, qreal inset) {
    const qreal radius = std::max<qreal>(0, outline.radius - inset);
    QPainterPath path;
    path.addRoundedRect(outline.bounds.adjusted(inset, inset, -inset, -inset), radius, radius);
    return path;
}

} // namespace

NativeFocusRing::NativeFocusRing(QWidget* control, qreal radius)
    : NativeFocusRing(control, [radius](const QWidget& ringed) {
          return Outline{QRectF(ringed.rect()), radius};
      }) {}

NativeFocusRing::NativeFocusRing(QWidget* control, Shape shape)
    : QFocusFrame(control), m_control(control), m_shape(std::move(shape)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    control->setProperty(kRing, QVariant::fromValue(static_cast<QObject*>(this)));
    control->installEventFilter(this);
    connect(&InputWatch::instance(), &InputWatch::changed, this, &NativeFocusRing::follow);
    // Laid over another widget, the ring is no child of the control: it goes with it all the same. Its deletion may
    // wait for a nested event loop (a menu, a modal dialog) to end: until then it hears of nothing more.
    connect(control, &QObject::destroyed, this, [this] {
        disconnect(&InputWatch::instance(), nullptr, this, nullptr);
        for (const QPointer<QWidget>& between : std::as_const(m_between))
            if (between)
                between->removeEventFilter(this);
        m_between.clear();
        hide();
        deleteLater();
    });
    setGeometry(control->rect());
    hide();
}

void NativeFocusRing::opensFromKeyboard(QWidget* window) {
    InputWatch::instance();
    window->setProperty(kOpensFromKeyboard, true);
}

bool NativeFocusRing::keyboardInUse() { return InputWatch::instance().keyboard(); }

NativeFocusRing* NativeFocusRing::of(const QWidget* control) {
    return qobject_cast<NativeFocusRing*>(control->property(kRing).value<QObject*>());
}

bool NativeFocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_control) {
        // A widget between the control and the ring's host moved the control within the host.
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !isHidden())
            place();
        return false;
    }
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
    case QEvent::Hide:
        follow();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (!isHidden())
            place();
        else
            setGeometry(m_control->rect());
        break;
    case QEvent::ChildAdded:
        // Over what the control holds, also what it gains later.
        if (!isHidden() && parentWidget() == m_control)
            raise();
        break;
    default:
        break;
    }
    return false;
}

void NativeFocusRing::follow() {
    if (!m_control)
        return;
    const bool lit =
        InputWatch::instance().keyboard() && m_control->hasFocus() && m_control->isEnabled() && m_control->isVisible();
    if (lit == !isHidden())
        return;
    if (lit) {
        place();
        show();
    } else {
        putAway();
    }
}

void NativeFocusRing::place() {
    const QRect bounds = outline().bounds.toAlignedRect();
    QWidget* host = m_control;
    QPoint offset; // the control's top left corner in the host
    while (!host->rect().contains(bounds.translated(offset)) && !host->isWindow() && host->parentWidget()) {
        offset = host->mapToParent(offset);
        host = host->parentWidget();
    }
    for (const QPointer<QWidget>& between : std::as_const(m_between))
        if (between)
            between->removeEventFilter(this);
    m_between.clear();
    for (QWidget* w = m_control->parentWidget(); w && w != host; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_between << w;
    }
    if (parentWidget() != host) {
        const bool shown = !isHidden();
        setParent(host);
        setVisible(shown);
    }
    const QRect at = bounds.translated(offset);
    m_origin = offset - at.topLeft();
    setGeometry(at);
    raise();
}

void NativeFocusRing::putAway() {
    hide();
    for (const QPointer<QWidget>& between : std::as_const(m_between))
        if (between)
            between->removeEventFilter(this);
    m_between.clear();
    if (parentWidget() != m_control)
        setParent(m_control);
    m_origin = {};
    setGeometry(m_control->rect());
}

void NativeFocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.translate(m_origin);
    const Outline outline = this->outline();
    QColor ink = nativeColor(NativeTone::accent, m_control);
    ink.setAlphaF(float(kOpacity));
    painter.setPen(QPen(ink, kWidth));
    painter.drawPath(inside(outline, kWidth / 2));
    painter.setPen(QPen(nativeColor(NativeTone::window, m_control), kInner));
    painter.drawPath(inside(outline, kWidth + kInner / 2));
}

} // namespace ombrix

#include "NativeFocusRing.moc"
