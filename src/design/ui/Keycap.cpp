/*
 * Draws a fixed-size key cap: a lower edge in the line colour, the cap face over it, an inner
 * border, and the label centred on the face. `sizeHint` derives the size from the label font's
 * metrics plus padding and the edge, and painting uses the same font, so the label fits the cap it
 * sized. While listening, the thin line-coloured border gives way to a wider candy-gradient one.
 */
#include "design/ui/Keycap.h"

#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ombrix {

namespace {

constexpr qreal kListeningBorder = 1.5;
// The key's lower edge: a hard shadow one point down.
constexpr qreal kEdge = 1;

QFont keyFont() { return Brand::body(OmbTokens::TextSize::control, QFont::DemiBold); }

QPainterPath keyShape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, OmbTokens::Radius::key, OmbTokens::Radius::key);
    return path;
}

} // namespace

Keycap::Keycap(const QString& text, bool listening, QWidget* parent)
    : QWidget(parent), m_text(text), m_listening(listening) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Keycap::setListening(bool listening) {
    if (listening == m_listening)
        return;
    m_listening = listening;
    update();
}

QSize Keycap::sizeHint() const {
    const QFontMetricsF metrics(keyFont());
    // The text width is floored at s12, so a one-letter or empty label still gives a cap of some
    // width.
    const qreal textWidth = std::max<qreal>(std::ceil(metrics.horizontalAdvance(m_text)), OmbTokens::Space::s12);
    // Width is the text plus s8 on each side; height is the rounded-up line height plus s4 above
    // and below, plus the edge.
    return QSize(int(std::ceil(textWidth + 2 * OmbTokens::Space::s8)),
                 int(std::ceil(std::ceil(metrics.height()) + 2 * OmbTokens::Space::s4 + kEdge)));
}

// The bottom kEdge points are left for the edge drawn below the cap.
QRectF Keycap::cap() const { return QRectF(0, 0, width(), height() - kEdge); }

void Keycap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OmbPalette palette = OmbPalette::of(KitEnvironment::scheme(this));
    const QRectF key = cap();
    const QPainterPath shape = keyShape(key);
    // The edge is the cap's shape moved down by kEdge; the face painted over it leaves a one-point
    // strip showing at the bottom.
    painter.fillPath(shape.translated(0, kEdge), palette.line.color());
    painter.fillPath(shape, palette.card.color());

    // The border is drawn inside the key's edge.
    const qreal border = m_listening ? kListeningBorder : OmbTokens::Material::pillRimWidth;
    QPen pen(m_listening ? QBrush(Brand::candy(false)) : QBrush(palette.line.color()), border);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the pen width keeps the whole stroke inside the cap; the radius shrinks to
    // match and is floored at 0.
    const qreal inset = border / 2;
    const qreal radius = std::max<qreal>(OmbTokens::Radius::key - inset, 0);
    painter.drawRoundedRect(key.adjusted(inset, inset, -inset, -inset), radius, radius);

    painter.setFont(keyFont());
    painter.setPen(palette.text.color());
    // Centred in the cap rather than the whole widget, so the edge below does not pull the label
    // down.
    painter.drawText(key, Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace ombrix
