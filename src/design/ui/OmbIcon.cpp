/*
 * Draws the app icon as a fixed-size widget. The static paint lays a glow, a candy rounded square,
 * a gloss over its upper half and a centred pixel sprite into any square it is given. The widget
 * itself only decides where that square sits. sizeHint reserves room() on every side so the glow
 * is not clipped, and square() centres an m_size square in whatever size the widget ends up.
 */
#include "design/ui/OmbIcon.h"

#include "design/Brand.h"
#include "design/DropShadow.h"
#include "design/KitMeasures.h"
#include "design/OmbTokens.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ombrix {

namespace {

// Opacity at the top of the gloss gradient, which fades to zero at the icon's vertical centre.
constexpr double kGloss = 0.22;
constexpr double kShadowRadius = 0.12; // of the side
constexpr double kShadowDrop = 0.04;   // of the side

} // namespace

OmbIcon::OmbIcon(qreal size, QWidget* parent) : QWidget(parent), m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OmbIcon::setSize(qreal size) {
    m_size = size;
    updateGeometry();
    update();
}

QImage OmbIcon::image(const Pixels::Sprite& sprite) {
    const std::optional<QImage> drawn = Pixels::image(sprite, KitMeasures::iconInks(), 1);
    return drawn ? *drawn : QImage();
}

// Glow margin per side is one and a half blur radii plus the drop, rounded up; a 96-point icon
// gets ceil(96 × 0.22) = 22.
qreal OmbIcon::room(qreal size) { return std::ceil(size * (kShadowRadius * 1.5 + kShadowDrop)); }

QSize OmbIcon::sizeHint() const {
    // Room is added on both sides, so a 96-point icon asks for 140 × 140.
    const int side = int(std::ceil(m_size + 2 * room(m_size)));
    return {side, side};
}

QRectF OmbIcon::square() const { return QRectF((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size); }

// Takes the size from the square's width; an empty square returns before save(), and save/restore
// leave the caller's painter as it was.
void OmbIcon::paint(QPainter& painter, const QRectF& square) {
    const qreal size = square.width();
    if (size <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const qreal radius = size * OmbTokens::Radius::iconRatio;
    shape.addRoundedRect(square, radius, radius);

    QColor glow = OmbTokens::Candy::stops().at(1).color();
    glow.setAlphaF(float(OmbTokens::Material::halo));
    DropShadow::draw(painter, shape, glow, size * kShadowRadius, {0, size * kShadowDrop});
    painter.fillPath(shape, Brand::candy(true));

    // The gloss always takes the light palette: the icon looks the same in both appearances.
    QLinearGradient gloss(square.center().x(), square.top(), square.center().x(), square.center().y());
    QColor top = OmbTokens::light.card.color();
    top.setAlphaF(float(kGloss));
    QColor clear = top;
    clear.setAlphaF(0);
    gloss.setColorAt(0, top);
    gloss.setColorAt(1, clear);
    painter.fillPath(shape, gloss);

    const KitMeasures::IconSprite sprite = KitMeasures::iconSprite(size);
    const QImage cells = image(sprite.sprite);
    if (!cells.isNull()) {
        const QRectF target(square.center().x() - sprite.drawn.width() / 2,
                            square.center().y() - sprite.drawn.height() / 2, sprite.drawn.width(),
                            sprite.drawn.height());
        // Smoothing is off so the sprite's cells stay hard-edged when scaled up to sprite.drawn.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(target, cells);
    }
    painter.restore();
}

void OmbIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, square());
}

} // namespace ombrix
