#include "accounts/window/ui/NativeRowButton.h"

#include "design/OmbTokens.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativePressStyle.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ombrix {

NativeRowButton::NativeRowButton(QWidget* parent) : QAbstractButton(parent) {
    // Reached by Tab, not by a click: a click acts and leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    new NativeFocusRing(this, [](const QWidget& control) {
        const auto& row = static_cast<const NativeRowButton&>(control);
        return NativeFocusRing::Outline{QRectF(row.rect()), std::max<qreal>(row.radius(), OmbTokens::Radius::key)};
    });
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
