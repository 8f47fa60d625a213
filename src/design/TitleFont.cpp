/*
 * Sets titles letter by letter in the bundled pixel font, with a bold system font for graphemes it
 * cannot draw, and measures them on one line. `letters` splits a title into graphemes and gives
 * each a font and a UTF-16 offset; `line` joins them into one QTextLayout with a format range per
 * run of alike letters; `positions` then reads back where each glyph starts. A Line holds its
 * layout through a shared_ptr, so its copies share that layout. `silkscreen()` loads the font file
 * once and uses a bold fixed-width system font if that fails.
 */
#include "design/TitleFont.h"

#include "design/OmbTokens.h"
#include "design/OneLine.h"
#include "platform/Bundle.h"

#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <unicode/uchar.h>

namespace ombrix {

namespace {

// At the title size one font pixel is one toast pixel of `TitleFont::pixel` points.
constexpr int kPixelSize = int(OmbTokens::PixelSize::title);
// Pixel-font letters sit this much closer than their advances: -2 points at the title size.
constexpr qreal kPixelKern = OmbTokens::PixelSize::title * OmbTokens::PixelSize::tracking;
// Pixel sizes of the two system fonts: the substitute used when the pixel font cannot be loaded
// (14) and the fallback for graphemes it lacks (15).
constexpr int kSubstituteSize = 14;
constexpr int kFallbackSize = 15;

QFont substituteFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kSubstituteSize);
    font.setBold(true);
    return font;
}

QFont boldSystemFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(kFallbackSize);
    font.setBold(true);
    return font;
}

bool isWhitespace(const QString& grapheme) {
    if (grapheme.isEmpty())
        return false;
    // Decodes the grapheme's first code point, joining a surrogate pair; a lone high surrogate at
    // the end is tested as itself.
    const char32_t first = grapheme.at(0).isHighSurrogate() && grapheme.size() > 1
                               ? QChar::surrogateToUcs4(grapheme.at(0), grapheme.at(1))
                               : grapheme.at(0).unicode();
    // ICU's White_Space property, so no-break and ideographic spaces count, not only ASCII ones.
    return u_hasBinaryProperty(UChar32(first), UCHAR_WHITE_SPACE);
}

// Identifies a glyph by where it starts, which glyph it is and its font family, so `positions` can
// tell a new glyph from the one the previous index belonged to.
struct GlyphStart {
    qreal x = 0;
    quint32 glyph = 0;
    QString family;
    bool operator==(const GlyphStart&) const = default;
};

// The first glyph of the cluster that holds `index`, if any glyph is drawn for it.
std::optional<GlyphStart> glyphAt(const QTextLine& line, int index) {
    // Asks for the runs covering the single character at `index` and takes the first glyph of the
    // first run that has any.
    const QList<QGlyphRun> runs = line.glyphRuns(index, 1);
    for (const QGlyphRun& run : runs) {
        if (run.glyphIndexes().isEmpty())
            continue;
        return GlyphStart{run.positions().first().x(), run.glyphIndexes().first(), run.rawFont().familyName()};
    }
    return std::nullopt;
}

} // namespace

// An unopenable file or data the font database rejects (a negative id or no families) yields the
// substitute; otherwise the first family at the title pixel size.
QFont TitleFont::load(const QString& fontFile) {
    QFile file(fontFile);
    if (!file.open(QIODevice::ReadOnly))
        return substituteFont();
    // Registered for this process only: the font serves our titles and is never offered to other programs.
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return substituteFont();
    QFont font(families.first());
    font.setPixelSize(kPixelSize);
    return font;
}

const QFont& TitleFont::silkscreen() {
    // A function-local static: loaded on the first call and reused for the rest of the process.
    static const QFont font = load(Bundle::running().resourcePath(QStringLiteral("Silkscreen-Regular.ttf")));
    return font;
}

bool TitleFont::has(const QFont& font, const QString& text) {
    // An invalid raw font counts as covering nothing.
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return false;
    // Code unit by code unit, as a glyph table lookup sees them: a surrogate half alone has no glyph.
    for (const QChar unit : text) {
        // Any surrogate pair fails this test, so characters outside the BMP, such as emoji, always
        // go to the fallback font.
        if (unit.isSurrogate() || !raw.supportsCharacter(unit))
            return false;
    }
    return true;
}

QFont TitleFont::fallback(const QString& text) {
    const QFont base = boldSystemFont();
    // Empty text, or text the bold base covers by itself, keeps the base.
    if (text.isEmpty() || has(base, text))
        return base;
    // Otherwise the text is laid out so the shaper's font merging can pick families; the first run
    // with glyphs from a family other than the base's decides, keeping the base's size and weight.
    QTextLayout layout(text, base);
    layOutOneLine(layout);
    if (layout.lineCount() == 0)
        return base;
    for (const QGlyphRun& run : layout.lineAt(0).glyphRuns()) {
        const QString family = run.rawFont().familyName();
        if (run.glyphIndexes().isEmpty() || family == QRawFont::fromFont(base).familyName())
            continue;
        QFont chosen = base;
        chosen.setFamilies({family});
        return chosen;
    }
    return base;
}

QList<TitleFont::Letter> TitleFont::letters(const QString& title) { return letters(title, silkscreen()); }

QList<TitleFont::Letter> TitleFont::letters(const QString& title, const QFont& pixelFont) {
    QList<Letter> result;
    // Grapheme boundaries keep combining marks and surrogate pairs together: an "e" followed by a
    // combining accent is one Letter of two code units.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, title);
    int start = 0;
    int offset = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QString grapheme = title.mid(start, end - start);
        start = int(end);
        if (grapheme.isEmpty())
            continue;
        Letter letter;
        if (isWhitespace(grapheme))
            letter = Letter{QStringLiteral(" "), pixelFont, true, offset};
        else if (has(pixelFont, grapheme))
            letter = Letter{grapheme, pixelFont, true, offset};
        else
            letter = Letter{grapheme, fallback(grapheme), false, offset};
        // Offsets count each letter's own text, so they index `Line::text()`, not the title: a
        // CRLF grapheme becomes one space and moves later offsets by 1, not 2.
        offset += int(letter.text.size());
        result.append(std::move(letter));
    }
    return result;
}

// A default Line lays out empty text, so the measures below read zero when no line was made.
TitleFont::Line::Line() : m_layout(std::make_shared<QTextLayout>()) { layOutOneLine(*m_layout); }

// Each measure reads the first laid-out line and returns 0 when there is none.
qreal TitleFont::Line::width() const { return m_layout->lineCount() ? m_layout->lineAt(0).naturalTextWidth() : 0; }

qreal TitleFont::Line::ascent() const { return m_layout->lineCount() ? m_layout->lineAt(0).ascent() : 0; }

qreal TitleFont::Line::descent() const { return m_layout->lineCount() ? m_layout->lineAt(0).descent() : 0; }

qreal TitleFont::Line::offsetForIndex(int index) const {
    return m_layout->lineCount() ? m_layout->lineAt(0).cursorToX(index) : 0;
}

TitleFont::Line TitleFont::line(const QList<Letter>& letters) {
    Line result;
    QList<QTextLayout::FormatRange> formats;
    for (const Letter& letter : letters) {
        QTextCharFormat format;
        // Each letter's whole font is applied, with an absolute letter spacing of kPixelKern for
        // pixel letters and 0 for fallback ones, so a fallback letter is not pulled into its
        // neighbours.
        format.setFont(letter.font, QTextCharFormat::FontPropertiesAll);
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(letter.silkscreen ? kPixelKern : 0);
        const int start = int(result.m_text.size());
        result.m_text += letter.text;
        // Neighbours set alike share one range, so the shaper sees them together as one run.
        if (!formats.isEmpty() && formats.last().format == format &&
            formats.last().start + formats.last().length == start)
            formats.last().length += int(letter.text.size());
        else
            formats.append({start, int(letter.text.size()), format});
    }
    // The layout's default font is the first letter's, or the pixel font for an empty list; the
    // format ranges override it letter by letter.
    result.m_layout =
        std::make_shared<QTextLayout>(result.m_text, letters.isEmpty() ? silkscreen() : letters.first().font);
    result.m_layout->setFormats(formats);
    layOutOneLine(*result.m_layout);
    return result;
}

QHash<int, qreal> TitleFont::positions(const Line& line) {
    QHash<int, qreal> result;
    if (line.layout().lineCount() == 0)
        return result;
    const QTextLine textLine = line.layout().lineAt(0);
    // Starts empty, so the first index that has a glyph is always recorded.
    std::optional<GlyphStart> previous;
    // For "fi" shaped as one ligature, indices 0 and 1 yield the same GlyphStart, so only index 0
    // gets an x.
    for (int index = 0; index < line.text().size(); ++index) {
        const std::optional<GlyphStart> glyph = glyphAt(textLine, index);
        // The same glyph as the index before: it started there, so this index has none of its own.
        if (glyph && glyph != previous)
            result.insert(index, glyph->x);
        // An index without a glyph resets `previous`, so the glyph at the next index is recorded
        // even if it matches the one before the gap.
        previous = glyph;
    }
    return result;
}

} // namespace ombrix
