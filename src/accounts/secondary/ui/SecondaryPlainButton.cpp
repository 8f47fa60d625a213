/*
 * A flat button that paints only its title, and an optional symbol before it, in its tone, sized
 * exactly to them, with its focus ring drawn a little outside its bounds. `sizeHint` and
 * `paintEvent` share one rule: the symbol takes a square as wide as the font's pixel size, then
 * `kSymbolGap`, then the title.
 */
#include "accounts/secondary/ui/SecondaryPlainButton.h"

#include "design/Brand.h"
#include "design/KitMeasures.h"
#include "design/OmbTokens.h"
#include "design/PillFace.h"
#include "design/SymbolIcons.h"
#include "design/ui/NativeFocusRing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ombrix {

SecondaryPlainButton::SecondaryPlainButton(const QString& title, NativeTone tone, QWidget* parent, QString symbol)
    : QAbstractButton(parent), m_tone(tone), m_symbol(std::move(symbol)) {
    setText(title);
    setAccessibleName(title);
    setFont(Brand::body(OmbTokens::TextSize::control));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reached by Tab, not by a click: a click acts and leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    // The button is as tight as its title: the ring stands a little apart, so that it hides no letter.
    new NativeFocusRing(this, [](const QWidget& control) {
        return NativeFocusRing::Outline{
            QRectF(control.rect()).adjusted(-kRingApartX, -kRingApartY, kRingApartX, kRingApartY),
            OmbTokens::Radius::key};
    });
}

QSize SecondaryPlainButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    qreal width = metrics.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        width += font().pixelSize() + kSymbolGap;
    return QSize(int(std::ceil(width)), int(std::ceil(metrics.height())));
}

void SecondaryPlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The opacity covers symbol and title alike; the pressed dimming applies only while the button
    // is enabled.
    painter.setOpacity(isEnabled() ? KitMeasures::pressedOpacity(isDown()) : PillFace::kDisabledOpacity);
    const QColor color = nativeColor(m_tone, this);
    QRectF box(rect());
    if (!m_symbol.isEmpty()) {
        const qreal side = font().pixelSize();
        SymbolIcons::paint(painter, QRectF(box.left(), box.center().y() - side / 2, side, side), m_symbol, color);
        box.setLeft(box.left() + side + kSymbolGap);
    }
    painter.setPen(color);
    painter.setFont(font());
    // Elided to the box left after the symbol, so a button squeezed below its hint loses the end
    // of its title, never the symbol.
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, box.width()));
}

} // namespace ombrix
