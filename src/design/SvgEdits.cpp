/*
 * Edits SVG text by scanning rather than parsing: one pass copies the source into a new string,
 * swapping every well-formed numeric stroke-width value, and another walks each `<` to find the
 * first self-closed shape tag.
 */
#include "design/SvgEdits.h"

#include <QStringView>

#include <array>

namespace ombrix {

namespace {

bool isWordCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace

QString SvgEdits::withStrokeWidth(const QString& svg, const QString& width) {
    static constexpr QStringView kAttribute = u"stroke-width=\"";
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype found = svg.indexOf(kAttribute, from);
        if (found < 0)
            break;
        const qsizetype value = found + kAttribute.size();
        qsizetype end = value;
        while (end < svg.size() && ((svg[end] >= u'0' && svg[end] <= u'9') || svg[end] == u'.'))
            ++end;
        // An empty value, one running to the end, or one followed by anything but a quote (as in
        // stroke-width="2px") is left as written, and the search resumes one character past this
        // match.
        if (end == value || end >= svg.size() || svg[end] != u'"') {
            from = found + 1;
            continue;
        }
        out += QStringView(svg).mid(copied, found - copied);
        out += kAttribute;
        out += width;
        out += u'"';
        copied = end + 1;
        from = copied;
    }
    // Nothing was replaced, so the input is returned as it came.
    if (copied == 0)
        return svg;
    out += QStringView(svg).mid(copied);
    return out;
}

std::optional<SvgEdits::Span> SvgEdits::firstElement(const QString& svg) {
    static constexpr std::array<QStringView, 7> kNames = {u"path", u"circle", u"rect", u"line", u"polyline",
                                                          u"polygon", u"ellipse"};
    for (qsizetype open = svg.indexOf(u'<'); open >= 0; open = svg.indexOf(u'<', open + 1)) {
        const QStringView rest = QStringView(svg).mid(open + 1);
        for (const QStringView name : kNames) {
            // The word-boundary test stops "line" from matching a longer tag name such as
            // linearGradient, whose next character is a letter.
            if (!rest.startsWith(name) || (rest.size() > name.size() && isWordCharacter(rest[name.size()])))
                continue;
            const qsizetype after = open + 1 + name.size();
            const qsizetype close = svg.indexOf(u'>', after);
            // Only the first `>` after the name is checked; if no `/` precedes it, or no `>`
            // exists (close is -1), this tag is skipped and scanning continues at the next `<`.
            if (close > after && svg[close - 1] == u'/')
                return Span{open, close + 1 - open};
            // No other name begins the same way.
            break;
        }
    }
    return std::nullopt;
}

} // namespace ombrix
