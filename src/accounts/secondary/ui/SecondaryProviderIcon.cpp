/*
 * A fixed square widget that paints a rounded tile in the current scheme's text colour, made faint
 * by `tileOpacity`, with the kind's symbol centred on it in the full text colour.
 */
#include "accounts/secondary/ui/SecondaryProviderIcon.h"

#include "design/OmbPalette.h"
#include "design/SymbolIcons.h"
#include "design/ui/KitEnvironment.h"

#include <QPainter>
#include <QPainterPath>

namespace ombrix {

SecondaryProviderIcon::SecondaryProviderIcon(const QString& kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
    setFixedSize(side, side);
    // A picture beside the provider's name, which says it already.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

QString SecondaryProviderIcon::symbol(const QString& kind) {
    if (kind == u"claude")
        return QStringLiteral("sun.max");
    if (kind == u"codex")
        return QStringLiteral("command");
    if (kind == u"gemini")
        return QStringLiteral("sparkles");
    return QStringLiteral("terminal");
}

void SecondaryProviderIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = OmbPalette::of(KitEnvironment::scheme(this)).text.color();
    QColor tile = primary;
    // Multiplied rather than set, so a text colour that is already translucent gives a tile
    // fainter still.
    tile.setAlphaF(float(primary.alphaF() * tileOpacity));
    const QRectF frame(0, 0, side, side);
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    painter.fillPath(shape, tile);
    // (30 − 16) / 2 = 7: the symbol sits 7 in from each edge of the tile.
    const qreal inset = (side - symbolSize) / 2.0;
    SymbolIcons::paint(painter, frame.adjusted(inset, inset, -inset, -inset), symbol(m_kind), primary,
                       SymbolIcons::Weight::medium);
}

} // namespace ombrix
