#include "accounts/service/EmailAddresses.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace ombrix {

namespace {

// Each "@" is extended to the left over the local part and to the right over the domain, so every character is
// looked at a bounded number of times. (A backtracking search tried from every position, as a regular expression
// does, costs time in the square of the length on a long run of letters.)

// A combining mark belongs to the letter before it, and an invisible format character (a soft hyphen, a zero-width
// space or joiner, a direction mark) to the run it sits in: neither ends a local part or a label, or the letters
// around them would stay in view while the address reads as one.
bool attached(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

bool inLocalPart(char32_t c) {
    static constexpr std::u16string_view punctuation = u".!#$%&'*+/=?^_`{|}~-";
    return QChar::isLetter(c) || QChar::isNumber(c) || attached(c) ||
           (c < 0x80 && punctuation.find(char16_t(c)) != punctuation.npos);
}

bool inLabel(char32_t c) { return QChar::isLetter(c) || QChar::isNumber(c) || attached(c) || c == u'-'; }

// The last label opens with letters and what is attached to them, two letters at least.
bool inLastLabel(char32_t c) { return QChar::isLetter(c) || attached(c); }

struct CodePoint {
    char32_t value;
    qsizetype width; // in UTF-16 units
};

// A lone surrogate stands for itself and belongs to no class.
CodePoint codePointAt(const QString& text, qsizetype i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[i + 1]), 2};
    return {c.unicode(), 1};
}

CodePoint codePointBefore(const QString& text, qsizetype i) {
    const QChar c = text[i - 1];
    if (c.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
        return {QChar::surrogateToUcs4(text[i - 2], c), 2};
    return {c.unicode(), 1};
}

// The end of the domain that begins at `from`, or nothing. The most dot-ended labels are taken whose follower still
// opens with two letters (with what is attached to them); the address ends after that opening.
std::optional<qsizetype> domainEnd(const QString& text, qsizetype from) {
    std::optional<qsizetype> fallback; // the end after the letters opening the latest label but the first
    int labels = 0;
    for (qsizetype i = from;;) {
        qsizetype letters = 0;
        qsizetype end = i;
        for (CodePoint c{}; end < text.size() && inLastLabel((c = codePointAt(text, end)).value); end += c.width)
            letters += QChar::isLetter(c.value) ? 1 : 0;
        const qsizetype lettersEnd = end;
        for (CodePoint c{}; end < text.size() && inLabel((c = codePointAt(text, end)).value);)
            end += c.width;
        const bool ending = labels > 0 && letters >= 2;
        if (end == i || end == text.size() || text[end] != u'.')
            return ending ? std::optional(lettersEnd) : fallback;
        if (ending)
            fallback = lettersEnd;
        ++labels;
        i = end + 1;
    }
}

} // namespace

QList<EmailAddresses::Span> EmailAddresses::spans(const QString& text) {
    QList<Span> spans;
    qsizetype searchFrom = 0;
    for (qsizetype at = text.indexOf(u'@'); at >= 0; at = text.indexOf(u'@', std::max(at + 1, searchFrom))) {
        qsizetype start = at;
        for (CodePoint c{}; start > searchFrom && inLocalPart((c = codePointBefore(text, start)).value);)
            start -= c.width;
        if (start == at)
            continue;
        if (const std::optional<qsizetype> end = domainEnd(text, at + 1)) {
            spans.append({start, *end});
            searchFrom = *end;
        }
    }
    return spans;
}

} // namespace ombrix
