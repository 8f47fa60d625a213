#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class QTextLayout;

namespace ombrix {

// The pixel title font and the letter-by-letter setting of a title in it: every character either in the pixel font
// or, where the pixel font lacks the glyphs, in a bold system font, joined on one line with the pixel font's tight
// spacing.
class TitleFont {
public:
    TitleFont() = delete;

    // Points per pixel of the toast's pixel art; also how much tighter pixel-font letters are set.
    static constexpr qreal pixel = 2;

    // The one pixel font of the process, at 16 points; the monospaced bold system font when the bundled file is
    // missing or unreadable. Made once, on first use (main thread), then shared unchanged.
    static const QFont& silkscreen();
    // The font a given file yields, by the same rule; `silkscreen()` is this of the bundle's file.
    static QFont load(const QString& fontFile);

    struct Letter {
        QString text;            // one grapheme, or " " standing for any whitespace
        QFont font;              // the font that draws `text`
        bool silkscreen = false; // `font` is the pixel font
        int offset = 0;          // UTF-16 index of `text` in the line built from the same letters
        bool operator==(const Letter&) const = default;
    };

    // One measured line of letters. It carries no colour: it places letters, it is not drawn.
    class Line {
    public:
        Line();
        const QString& text() const { return m_text; }
        // Typographic width, pixel-font spacing included.
        qreal width() const;
        qreal ascent() const;
        qreal descent() const;
        // Where the caret before `index` stands, from the line's origin.
        qreal offsetForIndex(int index) const;
        const QTextLayout& layout() const { return *m_layout; }

    private:
        friend class TitleFont;
        QString m_text;
        std::shared_ptr<QTextLayout> m_layout;
    };

    static QList<Letter> letters(const QString& title);
    // The same, testing coverage against `pixelFont` instead of the shared font.
    static QList<Letter> letters(const QString& title, const QFont& pixelFont);
    static Line line(const QList<Letter>& letters);
    // UTF-16 index -> x of the first glyph that starts there; an index inside a glyph (a ligature's second
    // character, a surrogate pair's second half) has no entry.
    static QHash<int, qreal> positions(const Line& line);
    // Whether `font` has a glyph for every UTF-16 code unit of `text`.
    static bool has(const QFont& font, const QString& text);
    // The font the system's cascade draws `text` with, starting from the bold 15-point system font.
    static QFont fallback(const QString& text);
};

} // namespace ombrix
