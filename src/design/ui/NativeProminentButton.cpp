#include "design/ui/NativeProminentButton.h"

#include "design/Brand.h"
#include "design/KitMeasures.h"
#include "design/OmbPalette.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeFocusRing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ombrix {

namespace {

constexpr qreal kDisabledOpacity = 0.4;
constexpr qreal kPadX = OmbTokens::Space::s12;
constexpr qreal kPadY = OmbTokens::Space::s4 + 2;
// As much taller and wider than the regular size as the desktop's large push buttons are.
constexpr qreal kLargePadX = OmbTokens::Space::s16;
constexpr qreal kLargePadY = OmbTokens::Space::s8 + 2;
// The least room above and below the title of a button whose page fixes its height.
constexpr qreal kLeastPadY = OmbTokens::Space::s4;
constexpr qreal kRadius = OmbTokens::Radius::key;

} // namespace

NativeProminentButton::NativeProminentButton(const QString& title, QWidget* parent)
    : NativeProminentButton(title, Size::regular, parent) {}

NativeProminentButton::NativeProminentButton(const QString& title, Size size, QWidget* parent)
    : QAbstractButton(parent), m_size(size) {
    setText(title);
    setFont(Brand::body(OmbTokens::TextSize::control, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    new NativeFocusRing(this, kRadius);
}

qreal NativeProminentButton::padX() const { return m_size == Size::large ? kLargePadX : kPadX; }

qreal NativeProminentButton::padY() const { return m_size == Size::large ? kLargePadY : kPadY; }

QSize NativeProminentButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    const int width = int(std::ceil(metrics.horizontalAdvance(text()) + 2 * padX()));
    // A height the page fixes (the accounts page's 27 points) holds the title with less room around it where the
    // desktop's font has a taller line than the one it was drawn for (Noto Sans's is a sixth taller than DejaVu
    // Sans's): the button asks that height as long as its line fits it, and more only where it does not.
    const int fixed = maximumHeight();
    if (minimumHeight() == fixed && metrics.height() + 2 * kLeastPadY <= fixed)
        return QSize(width, fixed);
    return QSize(width, int(std::ceil(metrics.height() + 2 * padY())));
}

void NativeProminentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? KitMeasures::pressedOpacity(isDown()) : kDisabledOpacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, OmbPalette::of(KitEnvironment::scheme(this)).accent.color());
    painter.setPen(Qt::white);
    painter.setFont(font());
    const QRectF title = QRectF(rect()).adjusted(padX(), 0, -padX(), 0);
    painter.drawText(title, Qt::AlignCenter | Qt::TextSingleLine,
                     QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, title.width()));
}

} // namespace ombrix
