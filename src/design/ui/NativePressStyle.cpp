/*
 * Animates a button's press as a graphics effect. Its pressed and released signals start two
 * springs, one for opacity and one for scale, from the look at that instant to the new target. A
 * timer repaints each frame and stops once neither spring runs. draw() reads the look at the
 * present clock time and paints the button's pixmap dimmed and scaled about its centre. Under
 * reduced motion the springs are dropped and the look jumps to its target.
 */
#include "design/ui/NativePressStyle.h"

#include "design/KitMeasures.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"

#include <QAbstractButton>
#include <QPainter>
#include <QTimer>

#include <numbers>

namespace ombrix {

namespace {

// Response 0.3 s, critically damped.
constexpr OmbSpring kPress{2 * std::numbers::pi / 0.3, 1.0};

} // namespace

NativePressStyle::NativePressStyle(QAbstractButton* button) : QGraphicsEffect(button), m_button(button) {
    m_clock.start();
    m_frames = new QTimer(this);
    m_frames->setInterval(OmbTokens::Motion::frameMs);
    connect(m_frames, &QTimer::timeout, this, [this] {
        update();
        const double now = clock();
        // A spring that is missing or finished no longer changes the look, so the timer runs only
        // while one moves.
        if (!(m_opacity && m_opacity->runningAt(now)) && !(m_scale && m_scale->runningAt(now)))
            m_frames->stop();
    });
    connect(button, &QAbstractButton::pressed, this, &NativePressStyle::pressChanged);
    connect(button, &QAbstractButton::released, this, &NativePressStyle::pressChanged);
    button->setGraphicsEffect(this);
}

double NativePressStyle::clock() const { return double(m_clock.nsecsElapsed()) / 1e9; }

NativePressStyle::Look NativePressStyle::lookAt(double seconds) const {
    const bool reduce = m_button && KitEnvironment::reduceMotion(m_button);
    // The settled look for the present state is the default; a running spring overrides it.
    Look look{KitMeasures::pressedOpacity(m_down), KitMeasures::pressedScale(m_down, reduce)};
    if (m_opacity && m_opacity->runningAt(seconds))
        look.opacity = m_opacity->valueAt(seconds);
    if (m_scale && m_scale->runningAt(seconds))
        look.scale = m_scale->valueAt(seconds);
    return look;
}

void NativePressStyle::pressChanged() {
    // A signal that leaves isDown() as already recorded starts nothing.
    if (!m_button || m_button->isDown() == m_down)
        return;
    const double now = clock();
    // Read before m_down changes, so a press cut short mid-release springs on from where it is
    // instead of jumping.
    const Look from = lookAt(now);
    m_down = m_button->isDown();
    if (KitEnvironment::reduceMotion(m_button)) {
        m_opacity.reset();
        m_scale.reset();
    } else {
        m_opacity = ToastAnimation::springing(kPress, from.opacity, KitMeasures::pressedOpacity(m_down), now);
        // This branch runs only without reduced motion, so the scale target is asked for with
        // false.
        m_scale = ToastAnimation::springing(kPress, from.scale, KitMeasures::pressedScale(m_down, false), now);
        m_frames->start();
    }
    update();
}

void NativePressStyle::draw(QPainter* painter) {
    const Look look = lookAt(clock());
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset);
    painter->save();
    // Multiplying keeps any opacity the painter already carries.
    painter->setOpacity(painter->opacity() * look.opacity);
    const QRectF area(offset, source.deviceIndependentSize());
    // Scales about the centre: with area 0 to 100 wide and scale 0.9, the left edge lands at 50 +
    // (0 − 50) × 0.9 = 5.
    painter->translate(area.center());
    painter->scale(look.scale, look.scale);
    painter->translate(-area.center());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(offset, source);
    painter->restore();
}

} // namespace ombrix
