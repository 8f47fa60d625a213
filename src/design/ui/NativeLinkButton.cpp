#include "design/ui/NativeLinkButton.h"

#include "design/Brand.h"
#include "design/KitMeasures.h"
#include "design/OmbPalette.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeFocusRing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ombrix {

namespace {

constexpr qreal kLinkDisabledOpacity = 0.4;
// Between the title's glyphs and the inside of the ring drawn around them.
constexpr qreal kRingGap = 1.5;

} // namespace

NativeLinkButton::NativeLinkButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setFont(Brand::body(OmbTokens::TextSize::control));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A link's glyphs run to the button's edges: the ring stands a little outside them, or it would hide the first
    // and the last letter.
    new NativeFocusRing(this, [](const QWidget& control) {
        constexpr qreal apart = NativeFocusRing::kWidth + NativeFocusRing::kInner + kRingGap;
        return NativeFocusRing::Outline{QRectF(control.rect()).adjusted(-apart, -apart, apart, apart),
                                        OmbTokens::Radius::key};
    });
}

QSize NativeLinkButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height())));
}

void NativeLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled())
        painter.setOpacity(kLinkDisabledOpacity);
    else
        painter.setOpacity(KitMeasures::pressedOpacity(isDown()));
    painter.setPen(OmbPalette::of(KitEnvironment::scheme(this)).accent.color());
    painter.setFont(font());
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, width()));
}

} // namespace ombrix
