/*
 * Draws a pill's capsule, fill, shadows and centred label from a PillFace's flags, with hover and
 * press given as a Presentation. The static size and shadowRoom tell a caller how big a capsule to
 * make and how much room to leave around it; paint then draws into that capsule.
 */
#include "design/PillFace.h"

#include "design/Brand.h"
#include "design/DropShadow.h"
#include "design/OmbTokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ombrix {

namespace {

// The radius is half the shorter side, so the ends are full semicircles: a 120 by 33 capsule gets
// radius 16.5.
QPainterPath capsulePath(const QRectF& rect) {
    QPainterPath path;
    const qreal radius = std::min(rect.width(), rect.height()) * 0.5;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Scales the colour's own alpha rather than replacing it: alpha 0.5 faded by 0.35 gives 0.175.
QColor faded(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor glow() { return OmbTokens::Candy::stops().at(1).color(); }

} // namespace

double PillFace::restingScale() const { return pressed && !reduceMotion ? OmbTokens::Motion::pressScale : 1.0; }

QFont PillFace::labelFont() { return Brand::body(OmbTokens::TextSize::control, QFont::DemiBold); }

// Both axes are rounded up before the padding is added: a label 57.3 points wide gives 58 + 40 =
// 98.
QSizeF PillFace::size(const QString& label) {
    const QFontMetricsF metrics(labelFont());
    return {std::ceil(metrics.horizontalAdvance(label)) + 2 * OmbTokens::Space::s20,
            std::ceil(metrics.height()) + 2 * OmbTokens::Space::s8};
}

QMarginsF PillFace::shadowRoom() {
    // The glow's shadow: radius 8, moved 4 down.
    const qreal spread = OmbTokens::Space::s8;
    const qreal drop = OmbTokens::Space::s4;
    // Only the bottom grows by the drop: 8, 8, 8 and 12 points.
    return {spread, spread, spread, spread + drop};
}

void PillFace::paint(QPainter& painter, const QRectF& capsule, const QString& label, Presentation presentation) const {
    const OmbPalette palette = OmbPalette::of(scheme);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplying keeps any opacity the caller already set, so a disabled pill under a half-opaque
    // painter draws at 0.5 × 0.45.
    painter.setOpacity(painter.opacity() * opacity());
    const QPointF centre = capsule.center();
    // Scaling about the centre shrinks a pressed pill in place rather than toward the painter's
    // origin.
    painter.translate(centre);
    painter.scale(presentation.scale, presentation.scale);
    painter.translate(-centre);

    const QPainterPath shape = capsulePath(capsule);
    const double hover = std::clamp(presentation.hover, 0.0, 1.0);
    QColor foreground;
    if (look() == PillLook::candy) {
        const double halo = OmbTokens::Material::halo;
        if (hover > 0) {
            painter.save();
            painter.setOpacity(painter.opacity() * halo * hover);
            DropShadow::draw(painter, shape, glow(), OmbTokens::Space::s8, {0, OmbTokens::Space::s4});
            painter.fillPath(shape, glow());
            painter.restore();
        }
        // The resting shadow is smaller and closer than the hover halo: radius 6, 2 points down.
        DropShadow::draw(painter, shape, faded(glow(), halo), OmbTokens::Space::s8 - 2, {0, 2});
        painter.fillPath(shape, Brand::candy(false));
        if (hover > 0)
            painter.fillPath(shape, faded(OmbTokens::House::butter.color(), halo * 0.5 * hover));
        foreground = OmbTokens::House::ink.color();
    } else {
        const qreal rim = OmbTokens::Material::pillRimWidth;
        // The raised fill sits half a point inside the line-coloured fill, so a half-point ring of
        // line colour remains as the rim.
        painter.fillPath(shape, palette.line.color());
        painter.fillPath(capsulePath(capsule.adjusted(rim, rim, -rim, -rim)), palette.raised.color());
        if (hover > 0)
            painter.fillPath(shape, faded(palette.line.color(), kHoverTint * hover));
        foreground = palette.text.color();
    }

    painter.setFont(labelFont());
    painter.setPen(foreground);
    const QRectF text = capsule.adjusted(OmbTokens::Space::s20, 0, -OmbTokens::Space::s20, 0);
    // Half a point of slack lets a label that misses the room by a rounding fraction show whole
    // instead of elided.
    const QString shown = QFontMetricsF(labelFont()).elidedText(label, Qt::ElideRight, text.width() + 0.5);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

} // namespace ombrix
