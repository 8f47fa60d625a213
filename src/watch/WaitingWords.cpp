/*
 * Builds the texts about waiting sessions. clipped shortens free text by grapheme clusters, backs
 * up to the last space, strips spaces and punctuation at both ends and adds an ellipsis. title and
 * the toast captions clip the place to 34 clusters, and line clips the agent's summary at the
 * default limit. reason gives the fixed sentence per reason, on which line, tooltip and both
 * toasts build. A wait of a minute or more gains its duration. Toast titles are upper-cased with
 * ICU casing for the given locale.
 */
#include "watch/WaitingWords.h"

#include "design/IcuText.h"
#include "design/NativeFormat.h"
#include "design/Pixels.h"

#include <QTextBoundaryFinder>

namespace ombrix {

namespace {

const QString kWaitingSeparator = QStringLiteral(" · ");
const QString kEllipsis = QStringLiteral("…");
// The place keeps at most this many clusters before its ellipsis.
constexpr int kPlaceLimit = 34;
// A wait shorter than a minute says nothing of its length.
constexpr double kMinuteMs = 60'000;

// An exact, case-sensitive comparison with a Latin-1 word.
bool isReason(const QString& text, const char* word) { return text == QLatin1String(word); }

// The reasons whose line prefers the agent's own words to the fixed reason.
bool tellsInItsOwnWords(const QString& reason) {
    // For these three reasons a non-empty summary replaces the fixed reason sentence in line.
    return isReason(reason, "question") || isReason(reason, "error") || isReason(reason, "notify");
}

// Whitespace of one line (space separators and tab, never a line break) and every kind of punctuation.
bool trimmable(char32_t c) {
    // A tab is a control character, not a Separator_Space, so it is tested apart; line and
    // paragraph separators have other categories and are kept.
    if (c == U'\t')
        return true;
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    // Symbols such as currency or math signs are not punctuation and stay.
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

QString trimmed(const QString& text) {
    // Working on code points, so a character outside the BMP is tested and kept or dropped as one
    // unit rather than as two halves.
    const QList<uint> points = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = points.size();
    while (first < last && trimmable(points[first]))
        ++first;
    while (last > first && trimmable(points[last - 1]))
        --last;
    // Example: "«Bonjour», " loses the opening « at the front, then the space, the comma and » at
    // the back, leaving "Bonjour".
    const auto kept = points.mid(first, last - first);
    // uint and char32_t are both 32-bit, so the list's buffer is read as char32_t directly.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

// The code-unit length of the first `limit` grapheme clusters, or -1 when the text has no more than that.
qsizetype graphemePrefix(const QString& text, int limit) {
    // Counting grapheme clusters means a letter with combining marks, or an emoji sequence, counts
    // as one character.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype end = 0;
    while (true) {
        // For "abc" with limit 2, the boundaries 1 and 2 are counted, and the next one (3) proves
        // more text follows, so 2 is returned; "ab" runs out of boundaries first and gives -1.
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return -1;
        if (count == limit)
            return end;
        end = next;
        ++count;
    }
}

QString since(double now, double start, bool french) {
    // Puts the language's "for" or "depuis" before the formatted span between the two times.
    return (french ? QStringLiteral("depuis ") : QStringLiteral("for ")) + NativeFormat::duration(now, start, french);
}

QString others(qint64 more, bool french) {
    // English says " more" for any count; French agrees with it: " · +1 autre", " · +3 autres".
    QString text = QStringLiteral(" · +") + QString::number(more);
    if (!french)
        return text + QStringLiteral(" more");
    return text + (more == 1 ? QStringLiteral(" autre") : QStringLiteral(" autres"));
}

QString toastVerb(const QString& reason, bool french) {
    // Only done and error have their own verbs; every other reason, asking or not, "waits".
    if (isReason(reason, "done"))
        return french ? QStringLiteral(" a fini") : QStringLiteral(" is done");
    if (isReason(reason, "error"))
        return french ? QStringLiteral(" bloqué") : QStringLiteral(" is stuck");
    return french ? QStringLiteral(" attend") : QStringLiteral(" waits");
}

QString placeOf(const WaitingSession& session) {
    // The clipped place followed by the separator, so the caption's text can follow directly; no
    // place gives an empty prefix.
    return session.where ? WaitingWords::clipped(*session.where, kPlaceLimit) + kWaitingSeparator : QString();
}

} // namespace

QString WaitingWords::clipped(const QString& text, int limit) {
    // A negative limit counts as 0, which turns any non-empty text into "…" alone.
    const qsizetype end = graphemePrefix(text, std::max(limit, 0));
    if (end < 0)
        return text;
    QString prefix = text.left(end);
    // Backing up to the last space drops a partial word. "Fix the login page" with limit 12 gives
    // "Fix the logi", then "Fix the", then "Fix the…". With no space in the prefix, the cut stays
    // mid-word.
    const qsizetype space = prefix.lastIndexOf(QLatin1Char(' '));
    if (space >= 0)
        prefix.truncate(space);
    // trimmed then removes spaces and punctuation left at either end, so "Done, and" cut to
    // "Done," ends as "Done…".
    return trimmed(prefix) + kEllipsis;
}

QString WaitingWords::title(const WaitingSession& session) {
    // Without a place the label stands alone, with no separator.
    if (!session.where)
        return session.label;
    return session.label + kWaitingSeparator + clipped(*session.where, kPlaceLimit);
}

QString WaitingWords::reason(const WaitingSession& session, bool french) {
    const QString& why = session.reason;
    if (isReason(why, "permission"))
        return french ? QStringLiteral("Demande votre accord") : QStringLiteral("Asks for your approval");
    if (isReason(why, "question"))
        return french ? QStringLiteral("Vous pose une question") : QStringLiteral("Asks you a question");
    if (isReason(why, "error"))
        return french ? QStringLiteral("S’est arrêté sur une erreur") : QStringLiteral("Stopped on an error");
    if (isReason(why, "done"))
        return french ? QStringLiteral("A fini, attend la suite") : QStringLiteral("Done, waiting for you");
    // Every other reason falls here: notify, an engine's own word, or an empty one.
    return french ? QStringLiteral("Vous fait signe") : QStringLiteral("Wants your attention");
}

QString WaitingWords::line(const WaitingSession& session, double now, bool french) {
    // Written so that a wait whose length compares with nothing still counts as a long one.
    const bool brief = !session.since || now - *session.since < kMinuteMs;
    QString text;
    // The summary is used only for question, error and notify, and only when non-empty; otherwise
    // the fixed reason sentence is used.
    if (tellsInItsOwnWords(session.reason) && !session.summary.isEmpty()) {
        // A brief wait shows the summary whole; a longer one clips it to the default limit before
        // the duration is added, so the line stays short.
        if (brief)
            return session.summary;
        text = clipped(session.summary);
    } else {
        text = reason(session, french);
        if (brief)
            return text;
    }
    // Reached only when the wait is not brief, which requires `since` to hold a value. A question
    // with no summary waiting 300000 ms gives "Asks you a question · for " followed by the
    // five-minute duration.
    return text + kWaitingSeparator + since(now, *session.since, french);
}

QStringList WaitingWords::tooltip(const WaitingFrame& frame, bool french) {
    QStringList lines;
    for (const auto& session : frame.sessions)
        lines << title(session) + kWaitingSeparator + reason(session, french).toLower();
    return lines;
}

Toast::Style WaitingWords::toast(const WaitingSession& session, qint64 more, bool french, const QString& locale) {
    QString caption = placeOf(session);
    // For done, the caption gives only the "waiting for you" part, because the title's verb
    // already says "is done".
    if (isReason(session.reason, "done"))
        caption += french ? QStringLiteral("attend la suite") : QStringLiteral("waiting for you");
    else
        caption += reason(session, french).toLower();
    // Only a positive count adds the "+n" part.
    if (more >= 1)
        caption += others(more, french);

    Toast::Style style;
    style.title = upper(session.label + toastVerb(session.reason, french), locale);
    style.caption = caption;
    // Permission, question and error take the waiting sprite and soon ink; done, notify and other
    // reasons take the calm pair.
    style.sprite = session.asks() ? Pixels::waiting() : Pixels::calm();
    style.spriteInk = session.asks() ? Toast::soonInk() : Toast::calmInk();
    return style;
}

Toast::Style WaitingWords::overdue(const WaitingSession& session, qint64 more, double now, bool french,
                                   const QString& locale) {
    QString caption = placeOf(session) + reason(session, french).toLower();
    // The duration is added only from a full minute on, and only when `since` is known.
    if (session.since && now - *session.since >= kMinuteMs)
        caption += kWaitingSeparator + since(now, *session.since, french);
    if (more > 0)
        caption += others(more, french);

    Toast::Style style;
    // The reminder's title always says "waits", whatever the reason, unlike the toast's verb.
    style.title = upper(session.label + (french ? QStringLiteral(" attend") : QStringLiteral(" waits")), locale);
    style.caption = caption;
    style.sprite = Pixels::waiting();
    style.spriteInk = Toast::soonInk();
    style.action = french ? QStringLiteral("Ouvrir") : QStringLiteral("Open");
    return style;
}

QString WaitingWords::upper(const QString& text, const QString& locale) {
    icu::UnicodeString value = icuText(text);
    // ICU applies the locale's casing rules, so for example Turkish maps "i" to a dotted capital
    // İ.
    value.toUpper(icuLocale(locale));
    return qtText(value);
}

} // namespace ombrix
