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

// Whether the user works with the keyboard: the last key or button pressed anywhere in the application says so,
// and a window that opens starts without.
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
            set(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            set(false);
            break;
        case QEvent::Show:
            // A window that opens for the user starts without a ring until a key is pressed in it. A menu, a
            // tooltip or a toast is no such window: the ring stays on the control the keyboard reached.
            if (const auto* window = qobject_cast<QWidget*>(watched);
                window && window->isWindow() && window->windowType() != Qt::Popup &&
                window->windowType() != Qt::ToolTip && !window->testAttribute(Qt::WA_ShowWithoutActivating))
                set(false);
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
    : NativeFocusRing(control, [radius](const QWidget& ringed) { return Outline{QRectF(ringed.rect()), radius}; }) {}

NativeFocusRing::NativeFocusRing(QWidget* control, Shape shape)
    : QWidget(control), m_control(control), m_shape(std::move(shape)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    control->setProperty(kRing, QVariant::fromValue(static_cast<QObject*>(this)));
    control->installEventFilter(this);
    connect(&InputWatch::instance(), &InputWatch::changed, this, &NativeFocusRing::follow);
    setGeometry(control->rect());
    hide();
}

NativeFocusRing* NativeFocusRing::of(const QWidget* control) {
    return qobject_cast<NativeFocusRing*>(control->property(kRing).value<QObject*>());
}

bool NativeFocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_control)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
        follow();
        break;
    case QEvent::Resize:
        setGeometry(m_control->rect());
        break;
    case QEvent::ChildAdded:
        // Over what the control holds, also what it gains later.
        if (!isHidden())
            raise();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void NativeFocusRing::follow() {
    const bool lit = InputWatch::instance().keyboard() && m_control->hasFocus() && m_control->isEnabled();
    if (lit == !isHidden())
        return;
    if (lit) {
        raise();
        show();
    } else {
        hide();
    }
}

void NativeFocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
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
