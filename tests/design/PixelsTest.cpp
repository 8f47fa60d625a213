/*
 * Tests the Pixels renderer, which turns sprites made of rows of character cells into either a
 * QImage, with each cell a scale×scale block, or a QPainterPath whose y axis points up. Images can
 * use one ink for '#' cells or a map from characters to inks. The tests check that images match
 * their grids cell for cell. They also cover the cache keyed on sprite, ink, scale and ratio,
 * cells counted as graphemes, and refusal of empty sprites and unusable scales. The last test
 * draws every sprite and both palettes to a sheet saved for viewing.
 */
#include "design/Pixels.h"
#include "design/OmbTokens.h"
#include "support/TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// sprite is a reference, so each sprite object returned by Pixels must outlive the table; cells is
// the expected grid, width by height.
struct Named {
    const char* name;
    const Pixels::Sprite& sprite;
    QSize cells;
};

// Built once on first call. The render test relies on the order: the first five entries take
// status tones, the face takes its own inks, and the last takes the accent.
const std::vector<Named>& allSprites() {
    static const std::vector<Named> sprites{
        {"calm", Pixels::calm(), {11, 11}},     {"soon", Pixels::soon(), {11, 11}},
        {"out", Pixels::out(), {11, 11}},       {"waiting", Pixels::waiting(), {11, 11}},
        {"asleep", Pixels::asleep(), {11, 11}}, {"face", Pixels::face(), {21, 18}},
        {"dot", Pixels::dot(), {6, 6}},
    };
    return sprites;
}

TEST(Pixels, EverySpriteImageMatchesItsGridCellForCellWithRowZeroOnTop) {
    const QColor ink = OmbTokens::dark.calm.color();
    const int scale = 3;
    for (const auto& [name, sprite, cells] : allSprites()) {
        const auto image = Pixels::image(sprite, ink, scale);
        ASSERT_TRUE(image) << name;
        // For example, an 11×11 sprite at scale 3 must give exactly 33×33 pixels.
        ASSERT_EQ(image->size(), cells * scale) << name;
        for (int i = 0; i < cells.height(); ++i) {
            // This test requires every row to be full width, although image() also accepts ragged
            // rows.
            ASSERT_EQ(sprite[i].size(), cells.width()) << name << " row " << i;
            for (int j = 0; j < cells.width(); ++j) {
                // With a single ink, only '#' is inked; any other character must come out fully
                // transparent.
                const bool inked = sprite[i][j] == QLatin1Char('#');
                // Every pixel of the block, so a half-shifted square would show.
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        // Cell (i, j) covers x from j·scale and y from i·scale, so row zero lands
                        // at the top of the image.
                        const QColor pixel = image->pixelColor(j * scale + dx, i * scale + dy);
                        ASSERT_EQ(pixel.alpha(), inked ? 255 : 0) << name << " cell " << i << "," << j;
                        if (inked) {
                            // Only rgb is compared here because alpha was checked just above.
                            ASSERT_EQ(pixel.rgb(), ink.rgb()) << name;
                        }
                    }
            }
        }
    }
}

// At scale 3, pixel (12, 3) and pixel (14, 5) both lie in cell row 1, column 4, which is inked;
// pixel (11, 3) is in column 3, which is clear. Pixels (0, 0) and (2, 2) lie in clear cell (0, 0).
TEST(Pixels, CalmAtScaleThreeIsThirtyThreeSquare) {
    const auto image = Pixels::image(Pixels::calm(), QColor(0x31, 0x78, 0x9B), 3);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(33, 33));
    EXPECT_EQ(image->pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image->pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(image->pixelColor(12, 3), QColor(0x31, 0x78, 0x9B));
    EXPECT_EQ(image->pixelColor(14, 5), QColor(0x31, 0x78, 0x9B));
    EXPECT_EQ(image->pixelColor(11, 3).alpha(), 0);
}

TEST(Pixels, AnImageAskedForAgainIsTheOneAlreadyDrawn) {
    // The fourth argument is the device pixel ratio: at ratio 2, the 33-pixel image reports 16.5
    // device-independent units.
    const auto first = Pixels::image(Pixels::soon(), Qt::black, 3, 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->devicePixelRatio(), 2);
    EXPECT_EQ(first->deviceIndependentSize(), QSizeF(16.5, 16.5));
    // The sprite is a copy and the ink is spelled differently, so a cache hit shows that lookup
    // compares these arguments by value.
    const auto again = Pixels::image(Pixels::Sprite(Pixels::soon()), QColor(0, 0, 0), 3, 2);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->cacheKey(), first->cacheKey()) << "the same sprite, ink, scale and ratio share one image";

    // Any argument that differs is another image.
    const auto other = [&](const std::optional<QImage>& image, const char* why) {
        ASSERT_TRUE(image) << why;
        EXPECT_NE(image->cacheKey(), first->cacheKey()) << why;
    };
    other(Pixels::image(Pixels::calm(), Qt::black, 3, 2), "sprite");
    other(Pixels::image(Pixels::soon(), Qt::white, 3, 2), "ink");
    // Alpha counts as part of the ink: a half-transparent black is another image.
    other(Pixels::image(Pixels::soon(), QColor(0, 0, 0, 128), 3, 2), "ink's alpha");
    other(Pixels::image(Pixels::soon(), Qt::black, 2, 2), "scale");
    other(Pixels::image(Pixels::soon(), Qt::black, 3, 1), "ratio");

    // A caller that paints into its copy leaves the remembered image alone.
    QImage painted = *first;
    // QImage shares data implicitly, so filling this copy detaches it and the cached image keeps
    // its clear corner.
    painted.fill(Qt::red);
    EXPECT_EQ(Pixels::image(Pixels::soon(), Qt::black, 3, 2)->pixelColor(0, 0).alpha(), 0);

    // Many inks: remembering starts afresh instead of growing, and every answer is still right.
    for (int i = 0; i < 3 * Pixels::kRemembered; ++i) {
        // There are far more distinct inks than kRemembered; each answer must still carry its own
        // ink at cell (1, 0) of the dot, which is inked.
        const QColor ink(i % 256, 7, 9);
        const auto image = Pixels::image(Pixels::dot(), ink, 1);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->pixelColor(1, 0), ink) << i;
    }
    // After that churn, the soon image must still be right: pixel (10, 1) at scale 3 is cell row
    // 0, column 3, drawn black.
    EXPECT_EQ(Pixels::image(Pixels::soon(), Qt::black, 3, 2)->pixelColor(10, 1), QColor(Qt::black));
}

// With an ink map, only the characters in the map are drawn; 'w', 'y', 'p' and '.' stay clear
// here, although the render test below inks the first three.
TEST(Pixels, InkedImagesColourOnlyTheCharactersGiven) {
    const QColor outline(0x1A, 0x0B, 0x17), body(0xFF, 0x8F, 0xC8);
    const auto face = Pixels::image(Pixels::face(), Pixels::Inks{{"#", outline}, {"o", body}}, 1);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->size(), QSize(21, 18));
    struct Cell {
        int row, column;
        std::optional<QColor> expected;
    };
    const Cell cells[] = {
        {0, 9, outline},
        {7, 4, body},
        {1, 9, std::nullopt} /* w */,
        {1, 10, std::nullopt} /* y */,
        {12, 4, std::nullopt} /* p */,
        {0, 0, std::nullopt} /* . */,
        {17, 5, outline},
    };
    for (const auto& cell : cells) {
        const QColor pixel = face->pixelColor(cell.column, cell.row);
        if (cell.expected)
            EXPECT_EQ(pixel, *cell.expected) << cell.row << "," << cell.column;
        else
            EXPECT_EQ(pixel.alpha(), 0) << cell.row << "," << cell.column;
    }

    // Rows may differ in length: the image is as wide as the longest and short rows leave their right cells clear.
    const auto ragged = Pixels::image(Pixels::Sprite{"#", "##o"}, Pixels::Inks{{"#", outline}, {"o", body}}, 2);
    // The longest row has 3 cells, so at scale 2 the image is 6×4. Pixel (2, 0) is cell (0, 1),
    // past the end of the one-cell row, so it is clear. Pixel (4, 2) is cell (1, 2), an 'o'.
    ASSERT_TRUE(ragged);
    EXPECT_EQ(ragged->size(), QSize(6, 4));
    EXPECT_EQ(ragged->pixelColor(0, 0), outline);
    EXPECT_EQ(ragged->pixelColor(2, 0).alpha(), 0);
    EXPECT_EQ(ragged->pixelColor(4, 2), body);
}

TEST(Pixels, CellsAreGraphemesNotCodeUnits) {
    // An "e" with a combining accent is one cell; a character outside the basic plane is one cell.
    const QString row = QStringLiteral("e\u0301#\U0001F600#");
    // The cells are e with its accent, '#', the emoji and '#': four cells from six UTF-16 code
    // units.
    EXPECT_EQ(Pixels::cells(row).size(), 4);
    const auto image = Pixels::image(Pixels::Sprite{row}, Qt::red, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(4, 1));
    EXPECT_EQ(image->pixelColor(1, 0), QColor(Qt::red));
    EXPECT_EQ(image->pixelColor(2, 0).alpha(), 0);
    // Cells 1 and 3 are inked, so the one-row path spans x 1 to 4, with y from 0 to 1.
    EXPECT_EQ(Pixels::path(Pixels::Sprite{row}).boundingRect(), QRectF(1, 0, 3, 1));
}

TEST(Pixels, NoImageForEmptySpritesOrScalesThatMakeNoBitmap) {
    const Pixels::Sprite cases[] = {{}, {""}, {"", ""}};
    for (const auto& sprite : cases) {
        // A sprite with no rows, one empty row or two empty rows gives no image in either ink
        // form.
        EXPECT_FALSE(Pixels::image(sprite, Qt::black, 2));
        EXPECT_FALSE(Pixels::image(sprite, Pixels::Inks{{"#", Qt::black}}, 2));
    }
    // Zero and negative scales give no image, and neither does int max, since int max pixels per
    // cell cannot be a bitmap size.
    for (int scale : {0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_FALSE(Pixels::image(Pixels::dot(), Qt::black, scale)) << scale;
}

TEST(Pixels, PathsPutTheBottomRowOnTheOriginWithYUp) {
    const QPainterPath dot = Pixels::path(Pixels::dot());
    // The dot grid is 6×6 with its four corners clear: 32 inked cells, each an added square of 5
    // path elements.
    EXPECT_EQ(dot.elementCount(), 32 * 5); // one closed square per inked cell
    EXPECT_EQ(dot.boundingRect(), QRectF(0, 0, 6, 6));
    // These points are the centres of the four corner cells, which must not be inside the path.
    for (QPointF corner : {QPointF(0.5, 0.5), QPointF(5.5, 0.5), QPointF(0.5, 5.5), QPointF(5.5, 5.5)})
        EXPECT_FALSE(dot.contains(corner)) << corner.x() << "," << corner.y();
    EXPECT_TRUE(dot.contains(QPointF(1.5, 0.5)));

    // calm: the top row is empty and the bottom row has its feet at columns 2-3 and 7-8.
    const QPainterPath calm = Pixels::path(Pixels::calm(), QPointF(10, 20), 2);
    // At origin (10, 20) and scale 2: the empty top row leaves 10 rows, so the height is 20;
    // columns 1 to 9 give x from 12 and width 18.
    EXPECT_EQ(calm.boundingRect(), QRectF(12, 20, 18, 20));
    // The point at column 2.5 of the bottom row lies on a foot, while column 4.5 falls between the
    // feet.
    EXPECT_TRUE(calm.contains(QPointF(10 + 2 * 2.5, 20 + 0.5)));
    EXPECT_FALSE(calm.contains(QPointF(10 + 2 * 4.5, 20 + 0.5)));
    // The first square added is the top row's first inked cell (row 1, column 4).
    EXPECT_EQ(calm.elementAt(0).x, 10 + 2 * 4);
    // Row 1 is nine rows above the bottom row 10, so its square starts at y 20 + 2·9 with y
    // pointing up.
    EXPECT_EQ(calm.elementAt(0).y, 20 + 2 * 9);

    // A path takes only '#' cells, so a sprite of '.' and 'o' alone gives an empty path, as does a
    // sprite with no rows.
    EXPECT_TRUE(Pixels::path(Pixels::Sprite{"...", ".o."}).isEmpty());
    EXPECT_TRUE(Pixels::path({}).isEmpty());
}

// Renders the sprites and both palettes for a person to look at, and checks the rendering holds what it should.
TEST(Pixels, RendersTheSpritesAndBothPalettes) {
    // Each sprite slot is 21 cells wide, the width of the face, at scale 8: 168 pixels plus the
    // gap.
    const int scale = 8, gap = 16;
    const OmbPalette palettes[] = {OmbTokens::light, OmbTokens::dark};
    const int spriteWidth = 21 * scale;
    QImage sheet(2 * (gap + 7 * (spriteWidth + gap)), 2 * (18 * scale + 2 * gap) + 2 * 120,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int p = 0; p < 2; ++p) {
        const OmbPalette& palette = palettes[p];
        // Each palette band is 18·8 + 2·16 + 120 = 296 pixels tall: the row of sprites with its
        // gaps, then 120 pixels for the swatches.
        const int top = p * (18 * scale + 2 * gap + 120);
        const int width = sheet.width();
        painter.fillRect(QRect(0, top, width, 18 * scale + 2 * gap + 120), palette.paper.color());
        // These five tones go in order to calm, soon, out, waiting and asleep, the first five
        // entries of allSprites.
        const QColor tones[] = {palette.calm.color(), palette.soon.color(), palette.out.color(),
                                palette.waiting.color(), palette.text3.color()};
        int x = gap;
        for (int s = 0; s < 7; ++s) {
            const auto& [name, sprite, cells] = allSprites()[s];
            std::optional<QImage> image;
            // The face is found by comparing sprites and is drawn with its own character inks; the
            // dot, at index 6, gets the accent.
            if (sprite == Pixels::face())
                image = Pixels::image(sprite,
                                      Pixels::Inks{{"#", OmbTokens::House::ink.color()},
                                                   {"o", OmbTokens::House::blush.color()},
                                                   {"y", OmbTokens::House::butter.color()},
                                                   {"w", Qt::white},
                                                   {"p", OmbTokens::Candy::aube()[2].color()}},
                                      scale);
            else
                image = Pixels::image(sprite, s < 5 ? tones[s] : palette.accent.color(), scale);
            ASSERT_TRUE(image) << name;
            painter.drawImage(x, top + gap, *image);
            x += spriteWidth + gap;
        }
        // The swatch: the thirteen colours of the palette over its paper.
        const OmbColor colours[] = {palette.paper, palette.card, palette.raised, palette.text,   palette.text2,
                                    palette.text3, palette.line, palette.glass,  palette.accent, palette.calm,
                                    palette.soon,  palette.out,  palette.waiting};
        const int swatchTop = top + 18 * scale + 2 * gap;
        for (int c = 0; c < 13; ++c) {
            // Boxes are 80 pixels wide on a 96-pixel pitch, so the thirteenth ends at 16 + 12·96 +
            // 80 = 1248.
            const QRect box(gap + c * 96, swatchTop, 80, 80);
            painter.fillRect(box, colours[c].color());
            painter.setPen(palette.line.color());
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        }
    }
    painter.end();
    ASSERT_TRUE(sheet.save(test::outputPath("design/pixels-and-palettes.png")));

    // The light swatch's accent box and the dark calm sprite's body hold their token colours.
    const int lightSwatchTop = 18 * scale + 2 * gap;
    // Accent is colour 8, so the box centre is at x = 16 + 8·96 + 40 = 824 and 40 pixels below the
    // swatch top.
    EXPECT_EQ(sheet.pixelColor(gap + 8 * 96 + 40, lightSwatchTop + 40).rgb(), OmbTokens::light.accent.color().rgb());
    const int darkTop = 18 * scale + 2 * gap + 120;
    // This samples inside cell row 4, column 5 of the calm sprite, the first in the dark band,
    // which the test expects to be inked.
    EXPECT_EQ(sheet.pixelColor(gap + 5 * scale + 4, darkTop + gap + 4 * scale + 4).rgb(),
              OmbTokens::dark.calm.color().rgb());
    // Cell (0, 0) of calm is clear, so the dark paper shows through it.
    EXPECT_EQ(sheet.pixelColor(gap + 4, darkTop + gap + 4).rgb(), OmbTokens::dark.paper.color().rgb());
}

} // namespace
} // namespace ombrix
