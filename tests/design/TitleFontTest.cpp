/*
 * Tests TitleFont. It loads the bundled pixel font, or a bold monospaced substitute when that
 * fails, and cuts a title into grapheme letters. Each letter carries its UTF-16 offset and says
 * whether the pixel font covers it. The letters are then set on one line, and each letter's x
 * position is read back. The tests call letters, then line, then positions in that order, because
 * line is built from letters and positions reads a line.
 */
#include "design/TitleFont.h"
#include "support/TestSupport.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

QString bundledFont() { return test::resourcesDirectory() + QStringLiteral("/Silkscreen-Regular.ttf"); }

TEST(TitleFont, LoadsTheBundledPixelFontAt16PointsElseTheMonospacedBoldSubstitute) {
    const QFont pixel = TitleFont::load(bundledFont());
    EXPECT_EQ(QRawFont::fromFont(pixel).familyName(), QStringLiteral("Silkscreen"));
    EXPECT_EQ(pixel.pixelSize(), 16);
    // The shared pixel font must compare equal to the one load just returned.
    EXPECT_EQ(TitleFont::silkscreen(), pixel);

    // The expected substitute for both a missing path and a file that is not a font: the system
    // fixed font at 14 pixels, bold.
    QFont substitute = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    substitute.setPixelSize(14);
    substitute.setBold(true);
    for (const QString& path :
         {QStringLiteral("/nonexistent/Silkscreen-Regular.ttf"), test::fixturePath(QStringLiteral("not-a-font.ttf"))})
        EXPECT_EQ(TitleFont::load(path), substitute) << path.toStdString();
}

TEST(TitleFont, CutsTitlesIntoLettersWithUtf16Offsets) {
    struct Case {
        QString title;
        QStringList texts;
        QList<int> offsets;
        QList<bool> silkscreen;
    };
    // U+1F600 lies outside the basic plane and takes two UTF-16 units. That is why, in the case
    // below, the offset after it jumps from 1 to 3.
    const QString emoji = QStringLiteral("\U0001F600");
    // Tab and no-break space both come out as a plain " " letter, each keeping its own offset.
    const Case cases[] = {
        {QString(), {}, {}, {}},
        {QStringLiteral("A B"), {"A", " ", "B"}, {0, 1, 2}, {true, true, true}},
        {QStringLiteral("A\tB\u00a0C"), {"A", " ", "B", " ", "C"}, {0, 1, 2, 3, 4}, {true, true, true, true, true}},
        // A line break pair is one grapheme and one whitespace letter.
        {QStringLiteral("A\r\nB"), {"A", " ", "B"}, {0, 1, 2}, {true, true, true}},
        {QStringLiteral("A") + emoji + QStringLiteral("B"), {"A", emoji, "B"}, {0, 1, 3}, {true, false, true}},
        // A base and its combining mark stay one letter.
        {QStringLiteral("e\u0301!"), {"e\u0301", "!"}, {0, 2}, {true, true}},
        {QStringLiteral("\u4e2dX"), {"\u4e2d", "X"}, {0, 1}, {false, true}},
    };
    for (const Case& c : cases) {
        const QList<TitleFont::Letter> letters = TitleFont::letters(c.title);
        QStringList texts;
        QList<int> offsets;
        QList<bool> silkscreen;
        for (const auto& letter : letters) {
            texts << letter.text;
            offsets << letter.offset;
            silkscreen << letter.silkscreen;
            // The silkscreen flag must agree with the font the letter was actually given.
            EXPECT_EQ(letter.silkscreen, letter.font == TitleFont::silkscreen());
        }
        EXPECT_EQ(texts, c.texts) << c.title.toStdString();
        EXPECT_EQ(offsets, c.offsets) << c.title.toStdString();
        EXPECT_EQ(silkscreen, c.silkscreen) << c.title.toStdString();
    }
}

TEST(TitleFont, FallbackLettersStartFromTheBoldFifteenPointSystemFont) {
    const auto letters = TitleFont::letters(QStringLiteral("A\u4e2d"));
    ASSERT_EQ(letters.size(), 2);
    EXPECT_FALSE(letters[1].silkscreen);
    EXPECT_EQ(letters[1].font.pixelSize(), 15);
    EXPECT_TRUE(letters[1].font.bold());
    // has checks whether a font covers every character of the string: the pixel font covers "OMB"
    // but not 中.
    EXPECT_FALSE(TitleFont::has(TitleFont::silkscreen(), QStringLiteral("\u4e2d")));
    EXPECT_TRUE(TitleFont::has(TitleFont::silkscreen(), QStringLiteral("OMB")));
    // Surrogate halves are looked up one by one, so a character outside the basic plane is never covered.
    EXPECT_FALSE(TitleFont::has(TitleFont::fallback(QStringLiteral("\U0001F600")), QStringLiteral("\U0001F600")));
}

TEST(TitleFont, SubstituteFontMakesEveryCoveredCharacterAPixelLetter) {
    const QFont substitute = TitleFont::load(QStringLiteral("/nonexistent.ttf"));
    // When the substitute is passed in, it is the font whose coverage counts, so é, which it
    // covers, becomes a pixel letter too.
    const auto letters = TitleFont::letters(QStringLiteral("Ab\u00e9"), substitute);
    ASSERT_EQ(letters.size(), 3);
    for (const auto& letter : letters) {
        EXPECT_TRUE(letter.silkscreen);
        EXPECT_EQ(letter.font, substitute);
    }
}

TEST(TitleFont, LineSetsPixelLettersTwoPointsTighterAndKeepsFallbackAdvances) {
    const QFont pixel = TitleFont::silkscreen();
    // A's advance in the pixel font, read straight from its glyph tables. The expected positions
    // below are built from it.
    const qreal advanceA =
        QRawFont::fromFont(pixel)
            .advancesForGlyphIndexes(QRawFont::fromFont(pixel).glyphIndexesForString(QStringLiteral("A")))
            .first()
            .x();

    const auto empty = TitleFont::line({});
    EXPECT_EQ(empty.width(), 0);
    EXPECT_TRUE(TitleFont::positions(empty).isEmpty());

    const auto letters = TitleFont::letters(QStringLiteral("A B"));
    const auto line = TitleFont::line(letters);
    EXPECT_EQ(line.text(), QStringLiteral("A B"));
    const auto positions = TitleFont::positions(line);
    ASSERT_EQ(positions.size(), 3);
    EXPECT_DOUBLE_EQ(positions[0], 0);
    // With A's advance a, the space starts at a − 2, because each pixel letter is set 2 points
    // tighter than its advance.
    EXPECT_DOUBLE_EQ(positions[1], advanceA - 2);
    // The kern follows every pixel letter, the last one included.
    const auto single = TitleFont::line(TitleFont::letters(QStringLiteral("A")));
    EXPECT_DOUBLE_EQ(single.width(), advanceA - 2);
    // A trailing space still takes its place.
    EXPECT_GT(TitleFont::line(TitleFont::letters(QStringLiteral("A "))).width(), single.width());

    // Offsets here are é at 0, the emoji at 1 and 2, and Z at 3, so positions must hold keys 0, 1
    // and 3.
    const auto mixed = TitleFont::letters(QStringLiteral("\u00e9\U0001F600Z"));
    const auto mixedLine = TitleFont::line(mixed);
    const auto mixedPositions = TitleFont::positions(mixedLine);
    ASSERT_EQ(mixed.size(), 3);
    for (const auto& letter : mixed) {
        ASSERT_TRUE(mixedPositions.contains(letter.offset)) << letter.offset;
        // Each reported position must agree with the laid-out line's own x for that index, to
        // within 0.01.
        EXPECT_NEAR(mixedPositions[letter.offset], mixedLine.offsetForIndex(letter.offset), 0.01);
    }
    EXPECT_FALSE(mixedPositions.contains(2)) << "second half of the surrogate pair";

    // A fallback letter keeps its own advance: no kern after it.
    const auto fallback = TitleFont::letters(QStringLiteral("\u4e2dX"));
    ASSERT_FALSE(fallback[0].silkscreen);
    const auto fallbackPositions = TitleFont::positions(TitleFont::line(fallback));
    // The distance from 中 to X equals 中's advance in its fallback font, with no 2-point kern taken
    // off.
    EXPECT_NEAR(fallbackPositions[1] - fallbackPositions[0],
                QFontMetricsF(fallback[0].font).horizontalAdvance(fallback[0].text), 0.01);
}

TEST(TitleFont, OnlyTheFirstIndexOfALigatureHasAPosition) {
    // Two fallback letters in a font with an fi ligature: one glyph covers both indices.
    QFont sans(QStringLiteral("DejaVu Sans"));
    sans.setPixelSize(15);
    // Letters written by hand as text, font, silkscreen flag and offset, so all three use the same
    // sans font.
    const QList<TitleFont::Letter> letters{{"f", sans, false, 0}, {"i", sans, false, 1}, {"x", sans, false, 2}};
    const auto line = TitleFont::line(letters);
    QTextLayout probe(QStringLiteral("fi"), sans);
    probe.beginLayout();
    probe.createLine();
    probe.endLayout();
    // The check needs a font that forms the ligature. If a probe layout of "fi" does not give one
    // glyph, the test skips.
    if (probe.lineAt(0).glyphRuns().value(0).glyphIndexes().size() != 1)
        GTEST_SKIP() << "no font with an fi ligature here";
    const auto positions = TitleFont::positions(line);
    EXPECT_TRUE(positions.contains(0));
    EXPECT_FALSE(positions.contains(1));
    EXPECT_TRUE(positions.contains(2));
}

TEST(TitleFont, ThousandsOfMixedLettersAreCutAndPlaced) {
    QString title;
    // Each chunk has 5 letters but 6 UTF-16 units, because the emoji takes two. That gives 3000
    // letters over 3600 units, and the last letter, the emoji, starts at 3598, which is size − 2.
    for (int i = 0; i < 600; ++i)
        title += QStringLiteral("Ab \u4e2d\U0001F600");
    const auto letters = TitleFont::letters(title);
    EXPECT_EQ(letters.size(), 3000);
    EXPECT_EQ(letters.last().offset, title.size() - 2);
    const auto line = TitleFont::line(letters);
    const auto positions = TitleFont::positions(line);
    for (const auto& letter : letters)
        ASSERT_TRUE(positions.contains(letter.offset));
}

} // namespace
} // namespace ombrix
