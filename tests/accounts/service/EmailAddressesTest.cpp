#include "accounts/service/EmailAddresses.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>

namespace ombrix {
namespace {

using Span = EmailAddresses::Span;

// The regular expression that defines an address, run as a global match: the finder must find exactly its matches.
// Marks and format characters (\\p{M}, \\p{Cf}) go with the letters of a local part or label; the last label opens
// with two letters at least.
QList<Span> expressionSpans(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("[\\p{L}\\p{N}\\p{M}\\p{Cf}.!#$%&'*+/=?^_`{|}~-]+@(?:[\\p{L}\\p{N}\\p{M}\\p{Cf}-]+\\.)+"
                       "[\\p{M}\\p{Cf}]*\\p{L}[\\p{M}\\p{Cf}]*\\p{L}[\\p{L}\\p{M}\\p{Cf}]*"));
    QList<Span> spans;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        spans.append({match.capturedStart(), match.capturedEnd()});
    }
    return spans;
}

QStringList addresses(const QString& text, const QList<Span>& spans) {
    QStringList found;
    for (const Span& span : spans)
        found << text.sliced(span.start, span.end - span.start);
    return found;
}

TEST(EmailAddresses, FindsWhatTheAddressExpressionFinds) {
    const struct {
        QString text;
        QStringList found;
    } rows[] = {
        {"", {}},
        {"no address here", {}},
        {"ab@x.io", {"ab@x.io"}},
        {"Work (alice@studio.example)", {"alice@studio.example"}},
        {"ab@x.io and c@y.fr", {"ab@x.io", "c@y.fr"}},
        // Adjacent: the first address ends where its last label's letters end.
        {"ab@x.iocd@y.fr", {"ab@x.iocd"}},
        {"ab@x.io9cd@y.fr", {"ab@x.io", "9cd@y.fr"}},
        {"a@b.cd@e.fg", {"a@b.cd"}},
        {"a@b.cd.e@f.gh", {"a@b.cd", ".e@f.gh"}},
        {"(a@b.cd),(e@f.gh)", {"a@b.cd", "e@f.gh"}},
        // Trailing and doubled dots.
        {"write to a@b.co.uk.", {"a@b.co.uk"}},
        {"a@b.cd..", {"a@b.cd"}},
        {"a@b..cd", {}},
        {"a@.b.cd", {}},
        {"...a@b.cd", {"...a@b.cd"}},
        // The last label: two letters at least, letters only; a shorter one gives the address back to a label before.
        {"x@a.b.c", {}},
        {"x@a.b.cd", {"x@a.b.cd"}},
        {"x@a.bc.d", {"x@a.bc"}},
        {"x@ab.cd.e1", {"x@ab.cd"}},
        {"x@a.bc9.d", {"x@a.bc"}},
        {"me@example.c0m", {}},
        {"me@example.com-", {"me@example.com"}},
        {"x@1.2.34", {}},
        {"-me@-x-.io", {"-me@-x-.io"}},
        {"me@localhost", {}},
        {"first.last+tag@mail.co.uk", {"first.last+tag@mail.co.uk"}},
        {"o'neil!#$%&*/=?^_`{|}~@x.io", {"o'neil!#$%&*/=?^_`{|}~@x.io"}},
        // "@" at the start, the end, doubled.
        {"@b.cd", {}},
        {"a@b.cd@", {"a@b.cd"}},
        {"a@@b.cd", {}},
        {"@@@", {}},
        {"/srv/ana@studio.example", {"/srv/ana@studio.example"}},
        // Unicode letters and digits, outside the basic plane too.
        {"élodie@société.fr", {"élodie@société.fr"}},
        {"𝐚𝐛𝐜@math.example", {"𝐚𝐛𝐜@math.example"}},
        {"x@y.𝐚𝐛", {"x@y.𝐚𝐛"}},
        {"x@y.𝐚", {}},
        {"数字@例子.中国", {"数字@例子.中国"}},
        {"٣@x.yz", {"٣@x.yz"}},
        // What the eye reads as one address is one: combining marks (non-spacing, spacing, outside the basic plane)
        // and invisible format characters belong to the local part or label they touch.
        {"jose\u0301@example.com", {"jose\u0301@example.com"}},
        {"e\u0301@x.io", {"e\u0301@x.io"}},
        {"alice\u00AD@example.com", {"alice\u00AD@example.com"}},
        {"abcd\u200Bx@example.com", {"abcd\u200Bx@example.com"}},
        {"ab\u200Dcd\u2060ef@x.io", {"ab\u200Dcd\u2060ef@x.io"}},
        {"bob@exa\u0301mple.com", {"bob@exa\u0301mple.com"}},
        {"bob@exa\u00ADmple\u200B.com", {"bob@exa\u00ADmple\u200B.com"}},
        {"x@y.io\u0301", {"x@y.io\u0301"}},
        {"x@y.i\u0301o", {"x@y.i\u0301o"}},
        {"x@y.\u200Bio", {"x@y.\u200Bio"}},
        {"राम@उदाहरण.भारत", {"राम@उदाहरण.भारत"}},
        {"ab\U0001D167cd@x.io", {"ab\U0001D167cd@x.io"}},
        // Marks and format characters are no letters: the last label still needs two.
        {"x@y.i\u0301", {}},
        {"x@y.i\u200B\u0301", {}},
        {"x@y.io.\u200B", {"x@y.io"}},
    };
    for (const auto& r : rows) {
        const QList<Span> spans = EmailAddresses::spans(r.text);
        EXPECT_EQ(addresses(r.text, spans), r.found) << r.text.toStdString();
        EXPECT_EQ(spans, expressionSpans(r.text)) << r.text.toStdString();
    }

    // A lone surrogate is a character of no class; the expression finds nothing at all in such a text, which would
    // leave its addresses shown.
    const QString lone = QStringLiteral("ab@x.io ") + QChar(0xD800) + QStringLiteral(" cd@y.fr e") + QChar(0xDC00) +
                         QStringLiteral("f@z.de");
    EXPECT_EQ(addresses(lone, EmailAddresses::spans(lone)), (QStringList{"ab@x.io", "cd@y.fr", "f@z.de"}));

    // A hundred thousand dot-ended labels: the expression runs out of room and finds nothing, the address after them
    // included.
    const QString labels = QStringLiteral("x@") + QStringLiteral("a.").repeated(100'000) + QStringLiteral(" ab@cd.ef");
    EXPECT_EQ(addresses(labels, EmailAddresses::spans(labels)), QStringList{"ab@cd.ef"});
}

// Short texts drawn from the characters that matter to an address: the finder and the expression agree on all.
TEST(EmailAddresses, AgreesWithTheExpressionOnRandomTexts) {
    const QStringList pieces{"a", "b", "Z",   "é",   "𝐚",      "٣",      "1",      "-",      ".",      "+",
                             "@", " ", ".io", "@x.", "\u0301", "\u093E", "\u00AD", "\u200B", "\u20DD", "\U0001D167"};
    std::mt19937 random(20261214);
    std::uniform_int_distribution<qsizetype> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 4000; ++round) {
        QString text;
        for (int n = length(random); n > 0; --n)
            text += pieces[piece(random)];
        ASSERT_EQ(EmailAddresses::spans(text), expressionSpans(text)) << text.toStdString();
    }
}

} // namespace
} // namespace ombrix
