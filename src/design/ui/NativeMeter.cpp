/*
 * Paints a capsule meter: a track across the whole width in the surface's primary colour at
 * trackOpacity of its alpha, then a fill from the left edge in the set tint or the scheme's
 * accent. setValue and setTint only store and repaint. The fill's width is worked out again at
 * each paint from the present width, so a resize needs no call.
 */
#include "design/ui/NativeMeter.h"

#include "design/KitMeasures.h"
#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeSurface.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ombrix {

namespace {

// The radius is half the shorter side, so both ends are full half-circles: a fill 2 wide in a
// 6-high meter gets radius 1.
QPainterPath meterCapsule(const QRectF& rect) {
    QPainterPath path;
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

NativeMeter::NativeMeter(double value, std::optional<QColor> tint, qreal height, const QString& label, QWidget* parent)
    : QWidget(parent), m_value(value), m_tint(std::move(tint)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A fractional height rounds up, so 6.5 gives a 7-pixel widget.
    setFixedHeight(int(std::ceil(height)));
    setAccessibleName(label);
}

void NativeMeter::setValue(double value) {
    m_value = value;
    update();
}

void NativeMeter::setTint(std::optional<QColor> tint) {
    // An equal tint changes nothing and asks for no repaint.
    if (m_tint == tint)
        return;
    m_tint = std::move(tint);
    update();
}

QColor NativeMeter::tint() const {
    return m_tint.value_or(OmbPalette::of(KitEnvironment::scheme(this)).accent.color());
}

qreal NativeMeter::fillWidth() const { return width() * KitMeasures::meterShare(m_value); }

QSize NativeMeter::sizeHint() const { return {100, height()}; }

void NativeMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = NativeSurface::primary(this);
    track.setAlphaF(float(track.alphaF() * trackOpacity));
    painter.fillPath(meterCapsule(QRectF(rect())), track);
    const qreal fill = fillWidth();
    // A fill of no width is skipped, so an empty meter shows the track alone.
    if (fill > 0)
        painter.fillPath(meterCapsule(QRectF(0, 0, fill, height())), tint());
}

} // namespace ombrix
