#include "accounts/window/ui/NativeRowButton.h"

#include "design/ui/NativePressStyle.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace ombrix {

NativeRowButton::NativeRowButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    new NativePressStyle(this);
}

void NativeRowButton::setFill(const QColor& fill, qreal radius) {
    if (m_fill == fill && m_radius == radius)
        return;
    m_fill = fill;
    m_radius = radius;
    update();
}

QSize NativeRowButton::sizeHint() const { return layout() ? layout()->totalSizeHint() : QSize(); }

QSize NativeRowButton::minimumSizeHint() const { return layout() ? layout()->totalMinimumSize() : QSize(); }

void NativeRowButton::paintEvent(QPaintEvent*) {
    if (m_fill.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, m_fill);
}

} // namespace ombrix
