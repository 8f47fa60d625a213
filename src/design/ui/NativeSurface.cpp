/*
 * Lays its content inside equal padding margins and paints a translucent rounded fill behind it.
 * fill and primary derive colours from the scheme of any given widget, so other code can reuse
 * them.
 */
#include "design/ui/NativeSurface.h"

#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ombrix {

namespace {

// Alpha of the fill: white at 4.7% in the dark scheme, black at 3.3% in the light one.
constexpr double kDarkFill = 0.047;
constexpr double kLightFill = 0.033;

} // namespace

NativeSurface::NativeSurface(QWidget* content, QWidget* parent) : QWidget(parent), m_content(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    // With no content the surface stays empty but still keeps its padding.
    if (content)
        layout->addWidget(content);
}

QColor NativeSurface::fill(const QWidget* widget) {
    if (KitEnvironment::scheme(widget) == ColorScheme::dark)
        return QColor::fromRgbF(1, 1, 1, float(kDarkFill));
    return QColor::fromRgbF(0, 0, 0, float(kLightFill));
}

QColor NativeSurface::primary(const QWidget* widget) {
    return OmbPalette::of(KitEnvironment::scheme(widget)).text.color();
}

void NativeSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Fills the whole widget, corners rounded by radius 13.
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, fill(this));
}

} // namespace ombrix
