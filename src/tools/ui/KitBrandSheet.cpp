/*
 * Builds the gallery's brand sheet as four sections, added in order: the icon at each of
 * iconSizes, the tray menu bar, the pixel titles followed by the body type scale, and the colours.
 * The custom widgets paint themselves and look up the scheme through KitEnvironment on every
 * paint, so one sheet shows either the light or the dark palette. swatchTable stores a name and a
 * colour getter rather than fixed colours. swatches() can therefore resolve them against any
 * palette it is given, while each SwatchView resolves them against its own window's palette when
 * it paints.
 */
#include "tools/ui/KitBrandSheet.h"

#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/OmbIcon.h"
#include "tools/ui/KitMenuBar.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace ombrix {

namespace {

namespace Space = OmbTokens::Space;
namespace TextSize = OmbTokens::TextSize;

// Resolves the palette at call time from the scheme the widget stands in, so a widget that paints
// again after the scheme changes takes the new colours.
OmbPalette brandPalette(const QWidget* widget) { return OmbPalette::of(KitEnvironment::scheme(widget)); }

// Shared by sizeHint and paintEvent, so the reserved height and the drawn numbers come from the
// same metrics.
QFont numberFont() { return Brand::body(TextSize::note); }

// The icon at each size, bottoms on one line, each with its size under it. Drawn in one piece: the icons' glow
// spreads past their squares, which separate widgets would cut off.
class IconRow : public QWidget {
public:
    IconRow() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

    QSize sizeHint() const override {
        // value(0) is the first size, 128 as listed, and the list runs largest first; an empty
        // list would give 0. Width 0 leaves the width to the layout, since the policy is
        // Expanding.
        const qreal tallest = KitBrandSheet::iconSizes().value(0);
        return QSize(0, int(std::ceil(Space::s8 + tallest + Space::s8 + QFontMetricsF(numberFont()).height())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = numberFont();
        const QFontMetricsF metrics(font);
        const qreal tallest = KitBrandSheet::iconSizes().value(0);
        // The common baseline for every icon: the top margin plus the tallest icon. The 128 icon
        // therefore touches the margin and the 16 icon's top sits 112 lower.
        const qreal bottom = Space::s8 + tallest;
        qreal x = 0;
        for (const qreal size : KitBrandSheet::iconSizes()) {
            const QString number = QString::number(qint64(size));
            // Each column is as wide as the icon or its number, whichever is wider, so a number
            // wider than a 16-pixel icon cannot run into the next column. Both the icon and the
            // number are centred in the column.
            const qreal column = std::max(size, metrics.horizontalAdvance(number));
            // Example: size 16 in a column of 20 puts the square 2 in from the column's left and
            // 16 above the baseline.
            const QRectF square(x + (column - size) / 2, bottom - size, size, size);
            OmbIcon::paint(painter, square);
            // The font and pen are set again after each icon, so the number is drawn the same way
            // whatever painter state the icon leaves behind.
            painter.setFont(font);
            painter.setPen(brandPalette(this).text3.color());
            painter.drawText(
                QPointF(x + (column - metrics.horizontalAdvance(number)) / 2, bottom + Space::s8 + metrics.ascent()),
                number);
            // The row never wraps, so a widget narrower than the four columns plus their gaps
            // clips the smallest sizes on the right.
            x += column + Space::s24;
        }
    }
};

// The candy gradient in a capsule across the section, with "Signal" on it.
class CandyStrip : public QWidget {
public:
    CandyStrip() {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The fixed height sets the capsule's end radius at half of s24.
        setFixedHeight(int(Space::s24));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        QLinearGradient candy = Brand::candy(false);
        // ObjectMode maps the gradient onto the filled path's bounding box, so it stretches across
        // whatever width the strip is given.
        candy.setCoordinateMode(QGradient::ObjectMode);
        QPainterPath capsule;
        // A corner radius of half the height turns both ends into semicircles.
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.fillPath(capsule, candy);
        painter.setPen(Brand::ink());
        painter.setFont(Brand::body(TextSize::detail, QFont::DemiBold));
        painter.drawText(bounds, Qt::AlignCenter, QStringLiteral("Signal"));
    }
};

using Colour = std::function<OmbColor(const OmbPalette&)>;

// One colour: a chip that widens with the row, its name under it.
class SwatchView : public QWidget {
public:
    // Keeps the getter, not a colour; it is called with the current palette on each paint.
    SwatchView(QString name, Colour colour) : m_name(std::move(name)), m_colour(std::move(colour)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        // The chip (s32), a gap (s4) and one line of name text. Width 0 because the row's layout
        // shares its width among the swatches.
        return QSize(0, int(std::ceil(Space::s32 + Space::s4 + QFontMetricsF(nameFont()).height())));
    }
    // The minimum equals the hint, so a tight layout cannot squeeze the name line off the bottom.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const OmbPalette palette = brandPalette(this);
        const qreal rim = OmbTokens::Material::pillRimWidth;
        const qreal radius = OmbTokens::Radius::key;
        const QRectF chip(0, 0, width(), Space::s32);
        QPainterPath shape;
        shape.addRoundedRect(chip, radius, radius);
        painter.fillPath(shape, m_colour(palette).color());
        QPainterPath border;
        // The border path is inset by half the rim because a stroke is centred on its path. This
        // keeps the whole stroke inside the chip, and the smaller radius keeps its curve
        // concentric. Example: a rim of 1 insets the path by 0.5.
        border.addRoundedRect(chip.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2), radius - rim / 2, radius - rim / 2);
        painter.strokePath(border, QPen(palette.line.color(), rim));
        const QFont font = nameFont();
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(palette.text3.color());
        const QRectF line(0, Space::s32 + Space::s4, width(), metrics.height());
        // The name is elided to the chip's width, so a long name under a narrow chip ends in an
        // ellipsis instead of spilling under its neighbour.
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         metrics.elidedText(m_name, Qt::ElideRight, line.width()));
    }

private:
    // One point below the note size used for the icon numbers.
    static QFont nameFont() { return Brand::body(TextSize::note - 1); }

    QString m_name;
    Colour m_colour;
};

// Wraps a pointer to a palette member, so the role is read from whichever palette is passed at
// call time.
Colour of(OmbColor OmbPalette::*role) {
    return [role](const OmbPalette& palette) { return palette.*role; };
}

// For house colours: the palette argument is ignored, so the swatch is the same in every scheme.
Colour fixed(OmbColor colour) {
    return [colour](const OmbPalette&) { return colour; };
}

struct Named {
    QString name;
    Colour colour;
};

// Two rows of eight: the surface, text and accent roles, then the state roles and the four house
// colours. The function-local static is built on the first call, and the constructor and
// swatches() both read it, so their names and order match.
const QList<QList<Named>>& swatchTable() {
    static const QList<QList<Named>> rows{
        {{QStringLiteral("paper"), of(&OmbPalette::paper)},
         {QStringLiteral("card"), of(&OmbPalette::card)},
         {QStringLiteral("raised"), of(&OmbPalette::raised)},
         {QStringLiteral("line"), of(&OmbPalette::line)},
         {QStringLiteral("text"), of(&OmbPalette::text)},
         {QStringLiteral("text2"), of(&OmbPalette::text2)},
         {QStringLiteral("text3"), of(&OmbPalette::text3)},
         {QStringLiteral("accent"), of(&OmbPalette::accent)}},
        {{QStringLiteral("calm"), of(&OmbPalette::calm)},
         {QStringLiteral("soon"), of(&OmbPalette::soon)},
         {QStringLiteral("out"), of(&OmbPalette::out)},
         {QStringLiteral("waiting"), of(&OmbPalette::waiting)},
         {QStringLiteral("ink"), fixed(OmbTokens::House::ink)},
         {QStringLiteral("butter"), fixed(OmbTokens::House::butter)},
         {QStringLiteral("blush"), fixed(OmbTokens::House::blush)},
         {QStringLiteral("pill"), fixed(OmbTokens::House::pill)}},
    };
    return rows;
}

// Brand::title returns both a text and a font. The returned text is shown, not the argument.
KitText* pixelTitle(const QString& text, qreal size) {
    const Brand::Title title = Brand::title(text, size);
    return new KitText(title.text, title.font, &OmbPalette::text);
}

} // namespace

// Ordered largest first; IconRow takes the first entry as its tallest.
const QList<qreal>& KitBrandSheet::iconSizes() {
    static const QList<qreal> all{128, 64, 32, 16};
    return all;
}

// Each label is picked by words from the French and English pair.
QList<KitBrandSheet::TypeStep> KitBrandSheet::typeScale(KitWords words) {
    const QList<std::pair<qreal, QString>> steps{
        {TextSize::hero, words(QStringLiteral("Héros"), QStringLiteral("Hero"))},
        {TextSize::lead, words(QStringLiteral("Accroche"), QStringLiteral("Lead"))},
        {TextSize::read, words(QStringLiteral("Lecture"), QStringLiteral("Reading"))},
        {TextSize::step, words(QStringLiteral("Étape"), QStringLiteral("Step"))},
        {TextSize::control, words(QStringLiteral("Bouton, ligne"), QStringLiteral("Button, row"))},
        {TextSize::detail, words(QStringLiteral("Détail"), QStringLiteral("Detail"))},
        {TextSize::note, words(QStringLiteral("Note"), QStringLiteral("Note"))},
    };
    QList<TypeStep> scale;
    for (const auto& [size, label] : steps)
        scale << TypeStep{size, label, size >= TextSize::lead ? QFont::DemiBold : QFont::Normal};
    return scale;
}

QString KitBrandSheet::typeLine(const TypeStep& step) {
    // The size is truncated to a whole number, so a step of 22.5 labelled "Lead" reads "Lead 22".
    return step.label + QLatin1Char(' ') + QString::number(qint64(step.size));
}

// Resolves each getter of swatchTable against the given palette, keeping its rows and order, so
// callers get the colours without painting anything.
QList<QList<KitBrandSheet::Swatch>> KitBrandSheet::swatches(const OmbPalette& palette) {
    QList<QList<Swatch>> rows;
    for (const QList<Named>& row : swatchTable()) {
        QList<Swatch> shown;
        for (const Named& named : row)
            shown << Swatch{named.name, named.colour(palette)};
        rows << shown;
    }
    return rows;
}

KitBrandSheet::KitBrandSheet(KitWords words, QWidget* parent) : KitSheet(parent), words(words) {
    add(new KitSection(words(QStringLiteral("L’icône"), QStringLiteral("The icon")), {new IconRow}));
    add(new KitSection(words(QStringLiteral("La zone de notification de votre tableau de bord"),
                             QStringLiteral("Your panel’s tray")),
                       {new KitMenuBar(words)}));

    // The pixel titles come first, then each body step of typeScale, in one column spaced by s8.
    QList<QWidget*> type{
        pixelTitle(QStringLiteral("Ombrix"), OmbTokens::PixelSize::hero),
        pixelTitle(words(QStringLiteral("Prêt"), QStringLiteral("Ready")), OmbTokens::PixelSize::display),
        pixelTitle(words(QStringLiteral("Vos comptes"), QStringLiteral("Your accounts")), OmbTokens::PixelSize::title),
        pixelTitle(words(QStringLiteral("Étiquette de section"), QStringLiteral("Section label")),
                   OmbTokens::PixelSize::label),
    };
    for (const TypeStep& step : typeScale(words))
        type << new KitText(typeLine(step), Brand::body(step.size, step.weight), &OmbPalette::text);
    add(new KitSection(words(QStringLiteral("Le texte"), QStringLiteral("Type")), {KitStack::column(type, Space::s8)}));

    QList<QWidget*> colours{new CandyStrip};
    // One plain row widget per swatchTable row.
    for (const QList<Named>& row : swatchTable()) {
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        // No margins, so the swatches line up with the section's edges.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(int(Space::s8));
        for (const Named& named : row)
            layout->addWidget(new SwatchView(named.name, named.colour), 1);
        colours << line;
    }
    add(new KitSection(words(QStringLiteral("Les couleurs"), QStringLiteral("Colours")),
                       {KitStack::column(colours, Space::s12)}));
}

} // namespace ombrix
