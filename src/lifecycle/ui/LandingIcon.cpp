/*
 * Paints the app icon through a landing whose pose comes from Landing, timed in seconds since
 * land(). look() picks a rest pose when the icon is frozen, not yet landed or past the duration,
 * and otherwise the pose at t; paintEvent applies its opacity, drop, turn and scale about the
 * widget's centre.
 */
#include "lifecycle/ui/LandingIcon.h"

#include "design/ui/KitEnvironment.h"
#include "design/ui/OmbIcon.h"

#include <QPainter>

#include <cmath>

namespace ombrix {

LandingIcon::LandingIcon(QWidget* parent) : QWidget(parent) {
    // OmbIcon::room(side) is added on both sides and the total is rounded up to whole pixels.
    const int extent = int(std::ceil(side + 2 * OmbIcon::room(side)));
    setFixedSize(extent, extent);
    m_clock.start();
}

void LandingIcon::land() {
    if (m_frozen)
        return;
    m_since = clock();
    update();
}

bool LandingIcon::landing() const { return !m_frozen && m_since >= 0 && clock() - m_since < duration(); }

Landing::Look LandingIcon::look() const {
    const bool reduce = KitEnvironment::reduceMotion(this);
    if (m_frozen)
        return Landing::rest(true, reduce);
    if (m_since < 0)
        return Landing::rest(false, reduce);
    const double t = clock() - m_since;
    return t >= duration() ? Landing::rest(true, reduce) : Landing::at(reduce, t);
}

void LandingIcon::paintEvent(QPaintEvent*) {
    const Landing::Look now = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(now.opacity);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre + QPointF(0, now.drop));
    painter.rotate(now.turn);
    painter.scale(now.scale, now.scale);
    OmbIcon::paint(painter, QRectF(-side / 2, -side / 2, side, side));
}

// An injected clock wins over the widget's own timer, whose nanoseconds become seconds.
double LandingIcon::clock() const { return m_seconds ? m_seconds() : double(m_clock.nsecsElapsed()) / 1e9; }

double LandingIcon::duration() const { return Landing::duration(KitEnvironment::reduceMotion(this)); }

} // namespace ombrix
