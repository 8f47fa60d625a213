/*
 * Draws a thin capsule track over the widget's whole width, vertically centred, and over it a
 * capsule fill from the leading edge. fill gives the fill's length and tone gives its colour.
 * setGauge repaints only when the gauge differs.
 */
#include "watch/ui/ShareGauge.h"

#include "watch/ui/ActivityPaint.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

void capsule(QPainter& painter, const QRectF& box, const QColor& color) {
    QPainterPath path;
    // A radius of half the height makes both ends fully round.
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(path, color);
}

} // namespace

ShareGauge::ShareGauge(Gauge gauge, QWidget* parent) : QWidget(parent), m_gauge(gauge) {
    setFixedHeight(int(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ActivityPaint::hideFromAssistiveTechnology(this);
}

void ShareGauge::setGauge(Gauge gauge) {
    if (gauge == m_gauge)
        return;
    m_gauge = gauge;
    update();
}

std::optional<double> ShareGauge::fill(double share, double width) {
    // NaN fails this test too.
    if (!(share > 0))
        return std::nullopt;
    // For example, in a track 160 wide, a share of 0.25 fills 40 and a share of 1.5 fills 160. A
    // share of 0.01 gives 1.6, which the next line raises to 6.
    const double filled = share < 1 ? share * width : width;
    return std::max(filled, kMinimumFill);
}

OmbColor ShareGauge::tone(Gauge::Tone tone, const OmbPalette& palette) {
    switch (tone) {
    case Gauge::Tone::out:
        return palette.out;
    case Gauge::Tone::soon:
        return palette.soon;
    case Gauge::Tone::calm:
        // calm leaves the switch, and the return below serves it and any value outside the three.
        break;
    }
    return palette.calm;
}

QSize ShareGauge::sizeHint() const { return {160, int(height)}; }

void ShareGauge::paintEvent(QPaintEvent*) {
    const OmbPalette palette = ActivityPaint::palette(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The static member `height` hides QWidget's function of that name, so the widget's own height
    // is called by its full name. The track is centred in it.
    const QRectF track(0, (this->QWidget::height() - height) / 2, width(), height);
    capsule(painter, track, palette.line.color());
    if (const std::optional<double> filled = fill(m_gauge.share, track.width()))
        capsule(painter, QRectF(track.topLeft(), QSizeF(*filled, height)), tone(m_gauge.tone, palette).color());
}

} // namespace ombrix
