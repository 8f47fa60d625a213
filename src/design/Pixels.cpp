/*
 * Turns character-grid sprites into Qt images and painter paths. Each row is split into grapheme
 * cells, and a "#" cell is inked. image paints a sprite into a premultiplied sRGB image at scale
 * pixels per cell. In one colour, the result is remembered in a process-wide cache behind a mutex;
 * with a map from cell strings to colours, it is drawn afresh each time. path gives the "#" cells
 * as squares for vector drawing.
 */
#include "design/Pixels.h"

#include <QColorSpace>
#include <QMutex>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <limits>

namespace ombrix {

namespace {

// The one cell string that the single-colour image and the path ink; every other cell stays clear.
const QString kInk = QStringLiteral("#");

// Sprites are small: splitting rows on each use keeps them plain lists of strings.
QList<QStringList> gridOf(const Pixels::Sprite& sprite) {
    QList<QStringList> grid;
    grid.reserve(sprite.size());
    for (const QString& row : sprite)
        grid.append(Pixels::cells(row));
    return grid;
}

// Fills the cells that `inkOf` colours. The squares are placed with the origin at the lower left, as the sprites
// are drawn, and the painter flips once to the image's top-left origin so that row 0 comes out at the top.
template <typename InkOf>
std::optional<QImage> render(const Pixels::Sprite& sprite, int scale, InkOf inkOf) {
    const QList<QStringList> grid = gridOf(sprite);
    // The image is as wide as the longest row; shorter rows leave their right side clear.
    qint64 widthInCells = 0;
    for (const QStringList& row : grid)
        widthInCells = std::max<qint64>(widthInCells, row.size());
    const qint64 heightInCells = grid.size();
    // A zero or negative scale, a sprite with no rows, or rows with no cells give no image.
    if (scale <= 0 || widthInCells == 0 || heightInCells == 0)
        return std::nullopt;
    // At four bytes per pixel, each side times scale must stay within a quarter of the int range;
    // dividing the limit instead of multiplying keeps the test itself from overflowing.
    const qint64 limit = std::numeric_limits<int>::max() / 4; // bytes per line must fit in an int
    if (widthInCells > limit / scale || heightInCells > limit / scale)
        return std::nullopt;
    const int width = int(widthInCells * scale);
    const int height = int(heightInCells * scale);

    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    // A null image means the allocation failed, and the caller gets nothing.
    if (image.isNull())
        return std::nullopt;
    image.setColorSpace(QColorSpace::SRgb);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    // After the flip, a square at y = scale × (H − 1 − i) lands on image rows scale × i to scale ×
    // (i + 1): with H = 11 and scale 2, row 0 is placed at y = 20 and fills image rows 0 and 1.
    painter.translate(0, height);
    painter.scale(1, -1);
    for (qint64 i = 0; i < heightInCells; ++i) {
        const QStringList& row = grid[i];
        for (qint64 j = 0; j < row.size(); ++j) {
            const std::optional<QColor> ink = inkOf(row[j]);
            if (!ink)
                continue;
            painter.fillRect(QRect(int(scale * j), int(scale * (heightInCells - 1 - i)), scale, scale), *ink);
        }
    }
    painter.end();
    return image;
}

// The cache key: the colour is held as 64-bit RGBA, so a change in any channel, alpha included,
// makes a new entry.
struct Drawn {
    Pixels::Sprite sprite;
    quint64 color;
    int scale;
    qreal devicePixelRatio;
    friend bool operator==(const Drawn&, const Drawn&) = default;
};

// QHash finds this by argument-dependent lookup; it mixes every field that operator== compares.
size_t qHash(const Drawn& drawn, size_t seed = 0) {
    return qHashMulti(seed, drawn.sprite, drawn.color, drawn.scale, drawn.devicePixelRatio);
}

// Drawings are made on any thread that paints into an image.
struct Remembered {
    QMutex mutex;
    QHash<Drawn, QImage> images;
};

Remembered& remembered() {
    static Remembered shared;
    return shared;
}

} // namespace

// Each sprite is built once on first call and handed out by reference, with rows listed top first.
const Pixels::Sprite& Pixels::calm() {
    static const Sprite sprite{
        "...........", "....###....", ".....#.....", "..#######..", ".#########.", ".##.###.##.",
        ".#########.", ".#########.", ".#########.", "..#######..", "..##...##..",
    };
    return sprite;
}

const Pixels::Sprite& Pixels::soon() {
    static const Sprite sprite{
        "...#...#...", "....###....", ".....#.....", "..#######..", ".#########.", ".##.###.##.",
        ".#########.", ".####.####.", ".#########.", "..#######..", "..##...##..",
    };
    return sprite;
}

const Pixels::Sprite& Pixels::out() {
    static const Sprite sprite{
        "........###", ".........#.", ".....#..###", "..#######..", ".#########.", ".#########.",
        ".#..###..#.", ".#########.", ".#########.", "..#######..", "..##...##..",
    };
    return sprite;
}

const Pixels::Sprite& Pixels::waiting() {
    static const Sprite sprite{
        "#..........", "#...###....", "#....#.....", "#.#######..", "##########.", ".##.###.##.",
        ".#########.", ".####.####.", ".#########.", "..#######..", "..##...##..",
    };
    return sprite;
}

const Pixels::Sprite& Pixels::asleep() {
    static const Sprite sprite{
        "........###", "..##.....#.", "....##..###", "..#######..", ".#########.", ".#########.",
        ".#..###..#.", ".#########.", ".#########.", "..#######..", "..##...##..",
    };
    return sprite;
}

// Besides "#", this sprite uses other letters, which the single-colour image and path leave clear;
// only the Inks overload can colour them.
const Pixels::Sprite& Pixels::face() {
    static const Sprite sprite{
        ".........###.........", "........#wyy#........", "........#yyy#........", ".........###.........",
        "..........#..........", "..........#..........", "....#############....", "...#ooooooooooooo#...",
        "..#ooooooooooooooo#..", "..#ooo##ooooo##ooo#..", "..#ooo##ooooo##ooo#..", "..#ooo##ooooo##ooo#..",
        "..#oppoo#ooo#ooppo#..", "..#oooooo###oooooo#..", "..#ooooooooooooooo#..", "...#ooooooooooooo#...",
        "....#############....", ".....###.....###.....",
    };
    return sprite;
}

const Pixels::Sprite& Pixels::dot() {
    static const Sprite sprite{".####.", "######", "######", "######", "######", ".####."};
    return sprite;
}

// Cells are grapheme clusters, not code units, so a character of several code points fills one
// cell: "#.#" gives "#", "." and "#".
QStringList Pixels::cells(const QString& row) {
    QStringList cells;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, row);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        cells.append(row.mid(start, end - start));
        start = end;
    }
    return cells;
}

// The last row sits at origin.y and each earlier row one cell further along y, the same placement
// render uses before its flip; the caller's coordinates decide which way up it shows.
QPainterPath Pixels::path(const Sprite& sprite, QPointF origin, qreal cell) {
    QPainterPath path;
    const qsizetype n = sprite.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QStringList row = cells(sprite[i]);
        for (qsizetype j = 0; j < row.size(); ++j) {
            if (row[j] != kInk)
                continue;
            path.addRect(QRectF(origin.x() + cell * qreal(j), origin.y() + cell * qreal(n - 1 - i), cell, cell));
        }
    }
    return path;
}

std::optional<QImage> Pixels::image(const Sprite& sprite, const QColor& color, int scale, qreal devicePixelRatio) {
    Drawn key{sprite, quint64(color.rgba64()), scale, devicePixelRatio};
    Remembered& cache = remembered();
    {
        // The lock covers only the lookup and drawing happens unlocked, so two threads may draw
        // the same key, and the later insert replaces the earlier one.
        const QMutexLocker lock(&cache.mutex);
        const auto found = cache.images.constFind(key);
        if (found != cache.images.constEnd())
            return found.value();
    }
    std::optional<QImage> drawn = render(sprite, scale, [&](const QString& cell) -> std::optional<QColor> {
        if (cell == kInk)
            return color;
        return std::nullopt;
    });
    if (!drawn)
        return std::nullopt;
    // The ratio is set before storing, so a cached image already carries it.
    drawn->setDevicePixelRatio(devicePixelRatio);
    const QMutexLocker lock(&cache.mutex);
    // Once the cache holds kRemembered images it is emptied entirely rather than trimmed, and the
    // new image starts the fresh cache.
    if (cache.images.size() >= kRemembered)
        cache.images.clear();
    cache.images.insert(std::move(key), *drawn);
    return drawn;
}

// Cells missing from inks stay clear; these images are neither cached nor given a device pixel
// ratio.
std::optional<QImage> Pixels::image(const Sprite& sprite, const Inks& inks, int scale) {
    return render(sprite, scale, [&](const QString& cell) -> std::optional<QColor> {
        const auto found = inks.constFind(cell);
        if (found == inks.constEnd())
            return std::nullopt;
        return found.value();
    });
}

} // namespace ombrix
