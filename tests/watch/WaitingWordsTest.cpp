/*
 * Tests the helpers that turn a waiting session into short text for the user: clipping to a limit,
 * the reason wording in English or French, the title, the status line with its elapsed time, the
 * tooltip lines and two toast styles. Each test builds sessions through the waiting helper below
 * and compares every output with literal strings in both languages. Times are in milliseconds
 * measured against the fixed moment kNow, and a duration is shown only once the wait reaches a
 * full minute. The toast tests also check which sprite and ink each reason picks.
 */
#include "watch/WaitingWords.h"

#include "design/Pixels.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// A fixed reading moment in milliseconds, passed as `now` to line and overdue so that every
// elapsed time is exact.
constexpr double kNow = 1'765'000'000'000;
// One minute in the same millisecond unit. The line and the reminder add a duration only from this
// much waiting on.
constexpr double kMinute = 60'000;

// The first three fields are fixed and the last two stay empty, so only reason, summary, place,
// start time and label vary between tests. The default label is the one the title and toast rows
// expect, upper-cased in the toasts.
WaitingSession waiting(const QString& reason, const QString& summary = {}, std::optional<QString> where = {},
                       std::optional<double> since = {}, const QString& label = QStringLiteral("Claude")) {
    return WaitingSession{"w1", "s1", QStringLiteral("claude"), label, where, reason, summary, since, {}, {}};
}

// Clipping counts what the user sees, not UTF-16 units. It cuts at the last ordinary space within
// the limit when there is one, and cuts hard otherwise. It then trims punctuation and spaces from
// both ends of what is kept, and adds an ellipsis only when text was dropped.
TEST(WaitingWords, ClipsAtTheLastSpaceTrimsPunctuationAndCountsWhatTheUserSees) {
    struct Row {
        QString text;
        int limit;
        QString expected;
    };
    // Each "e" plus its combining accent is one grapheme of two code units. A limit counted in
    // code units would keep only 14 of them at 28.
    const QString decomposed = QString(QStringLiteral("e\u0301")).repeated(30); // 30 graphemes, 60 code units
    const Row rows[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc…"},
        {"", 28, ""},
        // 40 characters: the first 34 end in "Germain,"; the cut falls before its space, the comma goes.
        {"Atelier de reliure, Saint-Germain, Paris", 34, "Atelier de reliure…"},
        {QString(40, QLatin1Char('x')), 34, QString(34, QLatin1Char('x')) + "…"},
        {"Which environment gets the release?", 28, "Which environment gets the…"},
        {decomposed, 28, QString(QStringLiteral("e\u0301")).repeated(28) + "…"},
        {decomposed, 30, decomposed},
        // Punctuation and spaces go from both ends; a tab goes, a line break stays.
        {"«Bonjour», dit-il encore une fois", 14, "Bonjour…"},
        {"abcd\t efgh", 6, "abcd…"},
        {"abcd\n efgh", 6, "abcd\n…"},
        {"...!!! ???", 8, "…"},
        // Non-breaking spaces are not cut at, but are trimmed.
        {QStringLiteral("ab\u00A0cd\u00A0 efgh"), 7, "ab\u00A0cd…"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(WaitingWords::clipped(row.text, row.limit), row.expected)
            << row.text.toStdString() << " to " << row.limit;
    // Called without a limit, clipped uses 28: twenty-nine letters with no space lose one and gain
    // the ellipsis.
    EXPECT_EQ(WaitingWords::clipped(QString(29, QLatin1Char('y'))), QString(28, QLatin1Char('y')) + "…");
}

// Reason keys match exactly and by case. "Question" with a capital and the empty reason both fall
// back to the same wording as "notify".
TEST(WaitingWords, ReasonsAndTitlesInBothLanguages) {
    struct Row {
        const char* reason;
        const char* english;
        const char* french;
    };
    const Row rows[] = {
        {"permission", "Asks for your approval", "Demande votre accord"},
        {"question", "Asks you a question", "Vous pose une question"},
        {"error", "Stopped on an error", "S’est arrêté sur une erreur"},
        {"done", "Done, waiting for you", "A fini, attend la suite"},
        {"notify", "Wants your attention", "Vous fait signe"},
        {"Question", "Wants your attention", "Vous fait signe"},
        {"", "Wants your attention", "Vous fait signe"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(WaitingWords::reason(waiting(row.reason), false), row.english) << row.reason;
        EXPECT_EQ(WaitingWords::reason(waiting(row.reason), true), row.french) << row.reason;
    }

    // With no place the title is the label alone. Otherwise the place follows a middle dot and is
    // clipped at the default 28. The 40-character place keeps "Atelier de reliure," at its last
    // space within 28, then loses the comma.
    EXPECT_EQ(WaitingWords::title(waiting("done")), "Claude");
    EXPECT_EQ(WaitingWords::title(waiting("done", {}, QStringLiteral("notes"))), "Claude · notes");
    EXPECT_EQ(WaitingWords::title(waiting("done", {}, QStringLiteral("Atelier de reliure, Saint-Germain, Paris"))),
              "Claude · Atelier de reliure…");
}

// Question and error sessions show their summary. Permission and done sessions show the reason
// wording even when a summary is set. A duration is appended once the wait is at least a minute:
// minutes below an hour, and hours from an hour on, with leftover minutes only when they are
// nonzero.
TEST(WaitingWords, LinePrefersTheAgentsWordsAndTellsWaitsOfAMinuteOrMore) {
    struct Row {
        const char* why;
        WaitingSession session;
        QString english;
        QString french;
    };
    // This question is 35 characters. It is clipped to "Which environment gets the…" only on the
    // row that appends a duration. The 30-second row and the row without a start show it whole.
    const QString question = QStringLiteral("Which environment gets the release?");
    // Worked cases: kNow - kMinute + 1 is 59,999 ms and shows no time, while exactly kMinute shows
    // "1 min". 61 minutes reads "1 h 1" and 120 reads "2 h". A start after kNow gives a negative
    // wait, which shows no time either.
    const Row rows[] = {
        {"question after 4 minutes", waiting("question", question, {}, kNow - 4 * kMinute),
         "Which environment gets the… · for 4 min", "Which environment gets the… · depuis 4 min"},
        {"question after 30 seconds", waiting("question", question, {}, kNow - 30'000), question, question},
        {"question without since", waiting("question", question), question, question},
        {"permission without since", waiting("permission"), "Asks for your approval", "Demande votre accord"},
        {"permission's summary is not used", waiting("permission", "Run rm?", {}, kNow - 2 * kMinute),
         "Asks for your approval · for 2 min", "Demande votre accord · depuis 2 min"},
        {"notify, empty summary, a minute", waiting("notify", {}, {}, kNow - kMinute),
         "Wants your attention · for 1 min", "Vous fait signe · depuis 1 min"},
        {"notify, empty summary, just under a minute", waiting("notify", {}, {}, kNow - kMinute + 1),
         "Wants your attention", "Vous fait signe"},
        {"error with a short summary, 61 minutes", waiting("error", "Disk full", {}, kNow - 61 * kMinute),
         "Disk full · for 1 h 1", "Disk full · depuis 1 h 1"},
        {"done after two hours", waiting("done", "all good", {}, kNow - 120 * kMinute),
         "Done, waiting for you · for 2 h", "A fini, attend la suite · depuis 2 h"},
        {"waiting since a moment ahead", waiting("done", {}, {}, kNow + kMinute), "Done, waiting for you",
         "A fini, attend la suite"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(WaitingWords::line(row.session, kNow, false), row.english) << row.why;
        EXPECT_EQ(WaitingWords::line(row.session, kNow, true), row.french) << row.why;
    }
}

// Each tooltip line is the label, then the place when present, then the reason wording in lower
// case. Summaries such as "boom" never appear. A frame without sessions gives an empty list.
TEST(WaitingWords, TooltipHasOneLinePerSessionWithTheReasonInLowerCase) {
    WaitingFrame frame;
    frame.sessions = {waiting("permission", {}, QStringLiteral("notes")),
                      waiting("error", "boom", {}, {}, QStringLiteral("Codex"))};
    EXPECT_EQ(WaitingWords::tooltip(frame, false),
              (QStringList{"Claude · notes · asks for your approval", "Codex · stopped on an error"}));
    EXPECT_EQ(WaitingWords::tooltip(frame, true),
              (QStringList{"Claude · notes · demande votre accord", "Codex · s’est arrêté sur une erreur"}));
    EXPECT_TRUE(WaitingWords::tooltip(WaitingFrame::none, false).isEmpty());
}

// The title is the label upper-cased with a verb chosen by reason. The caption is the place, then
// the lower-cased reason wording, shortened for done to its part after the comma, then a count of
// the other waits. The count uses "autre" for one and "autres" for more in French; a count of zero
// or below adds nothing.
TEST(WaitingWords, ToastOfANewWait) {
    struct Row {
        const char* why;
        WaitingSession session;
        qint64 more;
        bool french;
        const char* locale;
        QString title;
        QString caption;
        bool asks;
    };
    const auto done = waiting("done", "ok", QStringLiteral("notes"));
    const auto stuck = waiting("error", "boom");
    const auto asking = waiting("question", "Which one?", QStringLiteral("notes"));
    // With the tr_TR locale the whole title is upper-cased by Turkish rules, so every lowercase i
    // becomes a dotted capital İ, including the one in the English verb.
    const Row rows[] = {
        {"done, two others", done, 2, false, "en", "CLAUDE IS DONE", "notes · waiting for you · +2 more", false},
        {"done, two others, French", done, 2, true, "fr_FR", "CLAUDE A FINI", "notes · attend la suite · +2 autres",
         false},
        {"done, one other, French", done, 1, true, "fr", "CLAUDE A FINI", "notes · attend la suite · +1 autre", false},
        {"error, alone", stuck, 0, false, "en", "CLAUDE IS STUCK", "stopped on an error", true},
        {"error, alone, French", stuck, 0, true, "fr", "CLAUDE BLOQUÉ", "s’est arrêté sur une erreur", true},
        {"question", asking, 0, false, "en", "CLAUDE WAITS", "notes · asks you a question", true},
        {"question, French", asking, 0, true, "fr", "CLAUDE ATTEND", "notes · vous pose une question", true},
        {"another reason", waiting("notify", "hi"), -1, false, "en", "CLAUDE WAITS", "wants your attention", false},
        {"Turkish casing", waiting("done", {}, {}, {}, QStringLiteral("idris")), 0, false, "tr_TR", "İDRİS İS DONE",
         "waiting for you", false},
    };
    for (const auto& row : rows) {
        const auto style = WaitingWords::toast(row.session, row.more, row.french, row.locale);
        EXPECT_EQ(style.title, row.title) << row.why;
        EXPECT_EQ(style.caption, row.caption) << row.why;
        // Error and question toasts take the waiting sprite with soon ink. Done and notify take
        // the calm sprite and calm ink.
        EXPECT_EQ(style.sprite, row.asks ? Pixels::waiting() : Pixels::calm()) << row.why;
        EXPECT_EQ(style.spriteInk, row.asks ? Toast::soonInk() : Toast::calmInk()) << row.why;
        // A toast for a new wait never carries an action.
        EXPECT_FALSE(style.action.has_value()) << row.why;
    }
}

// The reminder always reads WAITS or ATTEND, whatever the reason. It keeps the full reason wording
// in lower case, so done is not shortened. It orders the caption as place, reason, duration,
// count, and offers an Open action in the chosen language.
TEST(WaitingWords, ReminderOfAnOverdueSession) {
    struct Row {
        const char* why;
        WaitingSession session;
        qint64 more;
        bool french;
        QString title;
        QString caption;
        QString action;
    };
    // Twelve minutes before kNow, so each row built from it carries "for 12 min" or "depuis 12
    // min" before its count.
    const auto approval = waiting("permission", {}, QStringLiteral("notes"), kNow - 12 * kMinute);
    const Row rows[] = {
        {"12 minutes, one other", approval, 1, false, "CLAUDE WAITS",
         "notes · asks for your approval · for 12 min · +1 more", "Open"},
        {"12 minutes, one other, French", approval, 1, true, "CLAUDE ATTEND",
         "notes · demande votre accord · depuis 12 min · +1 autre", "Ouvrir"},
        {"three others, French", approval, 3, true, "CLAUDE ATTEND",
         "notes · demande votre accord · depuis 12 min · +3 autres", "Ouvrir"},
        {"done still says waits", waiting("done", {}, {}, kNow - 59'999), 0, false, "CLAUDE WAITS",
         "done, waiting for you", "Open"},
        {"no since", waiting("error"), 0, false, "CLAUDE WAITS", "stopped on an error", "Open"},
        {"exactly a minute", waiting("error", {}, {}, kNow - kMinute), 0, false, "CLAUDE WAITS",
         "stopped on an error · for 1 min", "Open"},
    };
    for (const auto& row : rows) {
        const auto style = WaitingWords::overdue(row.session, row.more, kNow, row.french, row.french ? "fr" : "en");
        EXPECT_EQ(style.title, row.title) << row.why;
        EXPECT_EQ(style.caption, row.caption) << row.why;
        EXPECT_EQ(style.action, row.action) << row.why;
        // Unlike the new-wait toast, each reminder row here takes the waiting sprite and soon ink,
        // done included.
        EXPECT_EQ(style.sprite, Pixels::waiting()) << row.why;
        EXPECT_EQ(style.spriteInk, Toast::soonInk()) << row.why;
    }
}

} // namespace
} // namespace ombrix
