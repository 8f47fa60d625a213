/*
 * Drives a capsule button whose look is computed by PillFace. Hover and press start
 * ToastAnimations held in optionals, presentationAt lays any running one over the face's resting
 * values, and paintEvent draws that presentation inside the capsule. animate keeps a frame timer
 * going only while an animation runs. The clock is the button's own elapsed timer unless
 * setAnimationClock supplies another. Hit testing, hover and the focus ring all follow the capsule
 * rather than the widget rectangle.
 */
#include "design/ui/PillButton.h"

#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeFocusRing.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

} // namespace

PillButton::PillButton(const QString& title, bool prominent, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_prominent(prominent), m_action(std::move(action)) {
    setText(title);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // Just outside the capsule, in the room kept for the glow.
    new NativeFocusRing(this, [](const QWidget& control) {
        const QRectF pill = static_cast<const PillButton&>(control).capsule();
        const qreal w = NativeFocusRing::kWidth;
        // The radius is half the capsule's shorter side plus the ring width, so the ring stays
        // concentric with the pill's rounded ends.
        return NativeFocusRing::Outline{pill.adjusted(-w, -w, w, w), std::min(pill.width(), pill.height()) / 2 + w};
    });
    m_clock.start();
    m_frames = new QTimer(this);
    m_frames->setInterval(OmbTokens::Motion::frameMs);
    connect(m_frames, &QTimer::timeout, this, &PillButton::animate);
    // clicked fires on a release inside hitButton or through click(); the action is read at that
    // moment, so setAction takes effect on the next click.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    // Both signals go to pressChanged, which compares isDown() with m_wasDown and ignores repeats.
    connect(this, &QAbstractButton::pressed, this, &PillButton::pressChanged);
    connect(this, &QAbstractButton::released, this, &PillButton::pressChanged);
}

void PillButton::setProminent(bool prominent) {
    if (prominent == m_prominent)
        return;
    m_prominent = prominent;
    update();
}

double PillButton::clock() const { return m_seconds ? m_seconds() : double(m_clock.nsecsElapsed()) / 1e9; }

PillFace PillButton::face() const {
    PillFace face;
    face.prominent = m_prominent;
    face.hovered = m_hovered;
    face.pressed = isDown();
    face.enabled = isEnabled();
    face.scheme = KitEnvironment::scheme(this);
    face.reduceMotion = KitEnvironment::reduceMotion(this);
    return face;
}

// Resting values follow the current state; a finished animation simply stops overriding them, so
// none has to be cleared.
PillFace::Presentation PillButton::presentationAt(double seconds) const {
    PillFace::Presentation presentation = face().resting();
    if (m_hover && m_hover->runningAt(seconds))
        presentation.hover = m_hover->valueAt(seconds);
    if (m_scale && m_scale->runningAt(seconds))
        presentation.scale = m_scale->valueAt(seconds);
    return presentation;
}

QRectF PillButton::capsule() const { return QRectF(rect()).marginsRemoved(PillFace::shadowRoom()); }

QSize PillButton::sizeHint() const {
    const QSizeF pill = PillFace::size(text());
    const QMarginsF room = PillFace::shadowRoom();
    return QSize(int(std::ceil(pill.width() + room.left() + room.right())),
                 int(std::ceil(pill.height() + room.top() + room.bottom())));
}

bool PillButton::hitButton(const QPoint& pos) const {
    const QRectF pill = capsule();
    QPainterPath shape;
    const qreal radius = std::min(pill.width(), pill.height()) / 2;
    shape.addRoundedRect(pill, radius, radius);
    // Tests the pixel's centre against the rounded shape, so presses in the glow margin or beyond
    // the curved ends miss.
    return shape.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void PillButton::mouseMoveEvent(QMouseEvent* event) {
    setHovered(hitButton(event->position().toPoint()));
    QAbstractButton::mouseMoveEvent(event);
}

void PillButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void PillButton::changeEvent(QEvent* event) {
    // A disabled button drops its hover, so the hover look does not come back when the button is
    // re-enabled.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        setHovered(false);
    QAbstractButton::changeEvent(event);
}

void PillButton::setHovered(bool hovered) {
    if (hovered == m_hovered)
        return;
    const double now = clock();
    // Starts from the hover value on screen now, so reversing mid-fade continues from there:
    // leaving at 0.5 fades 0.5 → 0 with no jump.
    const double from = presentationAt(now).hover;
    m_hovered = hovered;
    // Hover fades run also under reduced motion: they move nothing.
    m_hover =
        ToastAnimation::basic(from, hovered ? 1 : 0, now, OmbTokens::Motion::hover, ToastAnimation::Timing::easeOut);
    animate();
}

void PillButton::pressChanged() {
    const bool down = isDown();
    if (down == m_wasDown)
        return;
    m_wasDown = down;
    const double now = clock();
    // Under reduced motion the scale animation is dropped, and the resting scale for the new state
    // shows at once.
    if (KitEnvironment::reduceMotion(this)) {
        m_scale.reset();
    } else {
        // With no animation running, the start is the other state's resting scale: 1 when going
        // down, pressScale when coming up.
        const double from =
            m_scale && m_scale->runningAt(now) ? m_scale->valueAt(now) : (down ? 1.0 : OmbTokens::Motion::pressScale);
        m_scale = down ? ToastAnimation::basic(from, OmbTokens::Motion::pressScale, now,
                                               OmbTokens::Motion::pressDuration, ToastAnimation::Timing::easeOut)
                       : ToastAnimation::springing(OmbTokens::Motion::step, from, 1, now);
    }
    animate();
}

void PillButton::animate() {
    const double now = clock();
    // The frame timer runs only while hover or scale is moving; update() repaints once more either
    // way.
    const bool running = (m_hover && m_hover->runningAt(now)) || (m_scale && m_scale->runningAt(now));
    if (running && !m_frames->isActive())
        m_frames->start();
    else if (!running)
        m_frames->stop();
    update();
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    face().paint(painter, capsule(), text(), presentationAt(clock()));
}

} // namespace ombrix
