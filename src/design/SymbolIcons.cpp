/*
 * Turns a symbol name into a tinted square raster: the compiled-in table names the icon file,
 * `drawing` reads and edits that SVG once per symbol and weight, and `image` renders it and keeps
 * the result per look. The SVG is recoloured to black and its strokes reweighted; filled icons
 * also get a solid copy and a cut-out made of everything after the first shape. Rendering paints
 * the shape, erases the cut-out, then floods the remaining alpha with the requested colour.
 * `paint` derives the pixel scale from the painter's device and transform.
 */
#include "design/SymbolIcons.h"

#include "design/SvgEdits.h"
#include "platform/Bundle.h"
#include "platform/SystemLog.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <cmath>
#include <map>

namespace ombrix {

namespace {

using Table = std::map<QString, SymbolIcons::Icon>;

// Built on the first call from the included table; std::map orders it by symbol, so `files()`
// lists files in symbol order.
const Table& table() {
    static const Table icons{
#define OMBRIX_SYMBOL_ICON(symbol, file, filled) {QStringLiteral(symbol), {QStringLiteral(file), filled}},
#include "design/SymbolIconTable.inc"
#undef OMBRIX_SYMBOL_ICON
    };
    return icons;
}

// The set draws 2-unit strokes on a 24-unit grid; heavier weights draw heavier strokes.
QString strokeWidth(SymbolIcons::Weight weight) {
    switch (weight) {
    case SymbolIcons::Weight::regular:
        return QStringLiteral("2");
    case SymbolIcons::Weight::medium:
        return QStringLiteral("2.25");
    case SymbolIcons::Weight::semibold:
        return QStringLiteral("2.5");
    case SymbolIcons::Weight::bold:
        return QStringLiteral("3");
    }
    // Reached only for a value outside the four enumerators; it falls back to the regular stroke.
    return QStringLiteral("2");
}

// Keyed by symbol alone: once any failure for a symbol is logged, a later failure of a different
// kind for it is not.
void logOnce(const QString& symbol, const QString& why) {
    static QSet<QString> told;
    if (told.contains(symbol))
        return;
    told.insert(symbol);
    SystemLog::write(QStringLiteral("ombrix: no icon for the symbol %1 (%2)").arg(symbol, why));
}

// One drawn symbol, as the views ask for it.
struct Look {
    QString symbol;
    SymbolIcons::Weight weight;
    int pixels;
    QRgba64 color;
    qreal scale;

    bool operator==(const Look&) const = default;
};

// Hashes every field that the defaulted operator== compares, so equal looks always share a bucket.
size_t qHash(const Look& look, size_t seed = 0) {
    return qHashMulti(seed, look.symbol, int(look.weight), look.pixels, quint64(look.color), look.scale);
}

// A few dozen looks at a few kilobytes each.
constexpr qsizetype kKeptIconBytes = 512 * 1024;

struct Drawing {
    QByteArray shape;  // what is painted
    QByteArray cutOut; // what is then taken away again (filled icons), empty otherwise
};

// The file's SVG, read once per symbol and weight, made to paint in black with the weight's stroke.
const Drawing* drawing(const QString& symbol, SymbolIcons::Weight weight) {
    // Failures are stored as empty optionals too, so a missing or broken file is opened and logged
    // only once per symbol and weight.
    static QHash<QString, std::optional<Drawing>> cache;
    // For example "chevron" at semibold becomes "chevron/2".
    const QString key = symbol + QLatin1Char('/') + QString::number(int(weight));
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return found->has_value() ? &**found : nullptr;

    std::optional<Drawing> made;
    const std::optional<SymbolIcons::Icon> icon = SymbolIcons::icon(symbol);
    if (!icon) {
        logOnce(symbol, QStringLiteral("not in the icon table"));
    } else {
        QFile file(QDir(SymbolIcons::directory()).filePath(icon->file + QStringLiteral(".svg")));
        if (!file.open(QIODevice::ReadOnly)) {
            logOnce(symbol, QStringLiteral("icon file missing"));
        } else {
            QString svg = QString::fromUtf8(file.readAll());
            // Painting in black gives a plain alpha mask; `image` applies the real colour
            // afterwards with SourceIn, so one drawing serves every colour.
            svg.replace(QStringLiteral("currentColor"), QStringLiteral("#000000"));
            svg = SvgEdits::withStrokeWidth(svg, strokeWidth(weight));
            Drawing result;
            if (icon->filled) {
                QString solid = svg;
                // Shapes declared unfilled are filled here, giving the solid silhouette of the
                // whole icon.
                solid.replace(QStringLiteral("fill=\"none\""), QStringLiteral("fill=\"#000000\""));
                result.shape = solid.toUtf8();
                // The first element is the outline that is filled; the rest is drawn as a cut through it.
                if (const auto first = SvgEdits::firstElement(svg)) {
                    QString inner = svg;
                    inner.remove(first->start, first->length);
                    // The cut-out is kept only if another drawing element remains; an icon with a
                    // single shape stays fully solid.
                    if (SvgEdits::firstElement(inner))
                        result.cutOut = inner.toUtf8();
                }
            } else {
                result.shape = svg.toUtf8();
            }
            // Only the shape is validated; an unparseable one is logged and cached as a failure,
            // like a missing file.
            if (!QSvgRenderer(result.shape).isValid())
                logOnce(symbol, QStringLiteral("icon file unreadable"));
            else
                made = result;
        }
    }
    // The result, failure included, goes into the cache; the returned pointer refers to the stored
    // copy.
    const auto stored = cache.insert(key, made);
    return stored->has_value() ? &**stored : nullptr;
}

} // namespace

std::optional<SymbolIcons::Icon> SymbolIcons::icon(const QString& symbol) {
    const auto found = table().find(symbol);
    if (found == table().end())
        return std::nullopt;
    return found->second;
}

QStringList SymbolIcons::files() {
    QStringList names;
    for (const auto& [symbol, icon] : table())
        if (!names.contains(icon.file))
            names.append(icon.file);
    return names;
}

QString SymbolIcons::directory() { return Bundle::running().resourcePath(QStringLiteral("icons")); }

QImage SymbolIcons::image(const QString& symbol, qreal size, const QColor& color, Weight weight, qreal scale) {
    const Drawing* svg = drawing(symbol, weight);
    // Pixels per side, rounded up: 16 points at scale 1.5 gives 24, and 15.5 points at 1.5 gives
    // ceil(23.25) = 24.
    const int pixels = int(std::ceil(size * scale));
    if (!svg || pixels <= 0)
        return {};
    // Views paint the same few symbols over and over (every row of a long list has its chevron): each is drawn
    // from its SVG once per look and kept, within a bound.
    const Look look{symbol, weight, pixels, color.rgba64(), scale};
    // Each entry costs its byte size against the 512 KiB budget, so a 48×48 ARGB32 icon (9216
    // bytes) takes about a fifty-seventh of it; QCache evicts the least recently used entries when
    // over.
    static QCache<Look, QImage> drawn(kKeptIconBytes);
    if (const QImage* kept = drawn.object(look))
        return *kept;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, pixels, pixels);
    QSvgRenderer(svg->shape).render(&painter, area);
    if (!svg->cutOut.isEmpty()) {
        // DestinationOut erases whatever the cut-out draws, opening the inner lines through the
        // filled shape.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        QSvgRenderer(svg->cutOut).render(&painter, area);
    }
    // SourceIn keeps the existing alpha and replaces the colour, turning the black mask into
    // `color` with antialiased edges intact.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(area, color);
    painter.end();
    // Marks the image as `scale` pixels per point, so painting it takes `size` points.
    image.setDevicePixelRatio(scale);
    // The cache owns its own heap copy; QCache does not keep an object whose cost exceeds the
    // whole budget.
    drawn.insert(look, new QImage(image), qsizetype(image.sizeInBytes()));
    return image;
}

void SymbolIcons::paint(QPainter& painter, const QRectF& box, const QString& symbol, const QColor& color,
                        Weight weight) {
    const qreal side = std::min(box.width(), box.height());
    if (side <= 0)
        return;
    // Pixels per point: the device ratio times the transform's linear scale (square root of
    // |determinant|), never below 1; a ratio of 2 under a 1.5× scale gives 3.
    const qreal scale = std::max<qreal>(1, painter.device()->devicePixelRatioF() *
                                               std::sqrt(std::abs(painter.worldTransform().determinant())));
    const QImage drawn = image(symbol, side, color, weight, scale);
    if (drawn.isNull())
        return;
    // A square of the box's shorter side, centred: a 40×20 box at the origin gets the 20×20 square
    // spanning x 10 to 30.
    const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, drawn);
    painter.restore();
}

} // namespace ombrix
