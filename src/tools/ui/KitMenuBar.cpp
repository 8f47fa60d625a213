/*
 * Draws a likeness of a desktop top bar: a rounded card whose row is pushed to the right end by a
 * leading stretch and holds three status items, a network symbol and a fixed date, each centred
 * vertically. Each status item paints its tone's sprite in a 16.5-point square, then its text
 * after it. Colours are looked up from the widget's kit scheme at every paint, so the same widgets
 * draw light or dark as their window's scheme says.
 */
#include "tools/ui/KitMenuBar.h"

#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeSymbolView.h"
#include "tools/KitFrame.h"
#include "tools/ui/KitSheet.h"
#include "tower/TowerGlyph.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ombrix {

namespace {

namespace Space = OmbTokens::Space;

// The sprite's side in points: 11 cells at three pixels a cell, shown at two pixels a point.
constexpr qreal kSprite = 16.5;
// The count the third status item shows as sessions waiting.
constexpr qint64 kWaiting = 2;

OmbPalette menuBarPalette(const QWidget* widget) { return OmbPalette::of(KitEnvironment::scheme(widget)); }

} // namespace

KitMenuBar::KitMenuBar(KitWords words, const QDateTime& now, QWidget* parent) : QWidget(parent), words(words) {
    // Index by index these titles pair with the tones and styles below: no text for calm, the
    // clock title of KitClock's afternoon of `now` in the bar's locale, and the waiting count.
    m_titles = {QString(), TowerGlyph::title(KitClock::afternoon(now), locale()), TowerGlyph::count(kWaiting)};
    const QStringList tones{QStringLiteral("calm"), QStringLiteral("soon"), QStringLiteral("waiting")};
    const QList<TowerGlyph::TitleStyle> styles{TowerGlyph::TitleStyle::clock, TowerGlyph::TitleStyle::clock,
                                               TowerGlyph::TitleStyle::count};
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(int(Space::s12), 0, int(Space::s12), 0);
    line->setSpacing(int(Space::s16));
    // The stretch comes first, so all items gather at the right end of the bar.
    line->addStretch(1);
    for (qsizetype at = 0; at < tones.size(); ++at)
        line->addWidget(new KitStatusItem(tones[at], m_titles[at], styles[at], this), 0, Qt::AlignVCenter);
    line->addWidget(new NativeSymbolView(QStringLiteral("wifi"), int(OmbTokens::TextSize::control),
                                         SymbolIcons::Weight::semibold, this),
                    0, Qt::AlignVCenter);
    line->addWidget(
        new KitText(date(), Brand::body(OmbTokens::TextSize::control, QFont::Medium), &OmbPalette::text, this), 0,
        Qt::AlignVCenter);
    // The bar is one fixed height; the items centre themselves in it.
    setFixedHeight(int(Space::s24));
}

QString KitMenuBar::locale() const { return words.french ? QStringLiteral("fr_FR") : QStringLiteral("en_US"); }

QString KitMenuBar::date() const {
    // A fixed date rather than `now`, so every picture of the bar reads the same.
    return words(QStringLiteral("lun. 26 oct. 9:41"), QStringLiteral("Mon Oct 26 9:41 AM"));
}

void KitMenuBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OmbPalette palette = menuBarPalette(this);
    const qreal rim = OmbTokens::Material::pillRimWidth;
    const qreal radius = OmbTokens::Radius::key;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, palette.card.color());
    QPainterPath border;
    // The rim is stroked half a line in from the edge with a radius smaller by the same half, so
    // the whole line stays inside the filled shape.
    border.addRoundedRect(QRectF(rect()).adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2), radius - rim / 2,
                          radius - rim / 2);
    painter.strokePath(border, QPen(palette.line.color(), rim));
}

KitStatusItem::KitStatusItem(const QString& tone, const QString& text, TowerGlyph::TitleStyle style, QWidget* parent)
    : QWidget(parent), m_tone(tone), m_text(text), m_style(style) {
    // Fixed both ways, so a layout gives the item exactly its size hint and never stretches it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont KitStatusItem::font() const {
    // A count is drawn bolder than a clock.
    return Brand::body(OmbTokens::TextSize::control,
                       m_style == TowerGlyph::TitleStyle::count ? QFont::DemiBold : QFont::Normal);
}

QColor KitStatusItem::textColor() const {
    // Only a count takes the title colour for its style and scheme; a clock uses the bar's own
    // text colour.
    if (m_style == TowerGlyph::TitleStyle::count)
        return TowerGlyph::titleColor(m_style, KitEnvironment::scheme(this));
    return menuBarPalette(this).text.color();
}

QSize KitStatusItem::sizeHint() const {
    // The width is the sprite plus the text measured as figures, and nothing for empty text; the
    // height is the taller of the sprite and the font's line. A 20-point text gives ceil(36.5) =
    // 37 points of width.
    const qreal text = m_text.isEmpty() ? 0 : Brand::figuresWidth(m_text, font());
    return QSize(int(std::ceil(kSprite + text)), int(std::ceil(std::max(kSprite, QFontMetricsF(font()).height()))));
}

void KitStatusItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor ink = menuBarPalette(this).text.color();
    const qreal middle = qreal(height()) / 2;
    // A template image takes the bar's text colour; its cells stay hard-edged.
    if (const auto sprite = TowerGlyph::image(m_tone, ink))
        painter.drawImage(QRectF(0, middle - kSprite / 2, kSprite, kSprite), *sprite);
    // The calm item has no text, so it ends after its sprite.
    if (m_text.isEmpty())
        return;
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(textColor());
    const QFont text = font();
    const QFontMetricsF metrics(text);
    // The font's line box is centred on the middle: its top sits half a line above the middle, and
    // the baseline lies one ascent below that top.
    Brand::drawFigures(painter, QPointF(kSprite, middle - metrics.height() / 2 + metrics.ascent()), m_text, text);
}

} // namespace ombrix
