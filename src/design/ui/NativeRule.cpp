#include "design/ui/NativeRule.h"

#include "design/ui/NativeSurface.h"

#include <QPainter>

namespace ombrix {

NativeRule::NativeRule(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Half a point is drawn within the one row of pixels a widget has at the least.
    setFixedHeight(1);
}

void NativeRule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor ink = NativeSurface::primary(this);
    ink.setAlphaF(float(ink.alphaF() * opacity));
    painter.fillRect(QRectF(0, 0, width(), thickness), ink);
}

} // namespace ombrix
