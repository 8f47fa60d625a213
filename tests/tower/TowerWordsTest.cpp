/*
 * Tests TowerWords' text builders against moments placed relative to one fixed "now": when(),
 * state(), line(), tooltip(), toast() and notice(). Expected clock text is produced by the same
 * NativeFormat calls the words use, so the tests check the wording around the clock rather than
 * the clock's locale formatting. Each row is checked once in English and once in French, the
 * boolean flag and the locale passed together.
 */
#include "tower/TowerWords.h"

#include "design/NativeFormat.h"
#include "design/Pixels.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// The "now" of every test; the others are later and earlier the same day, the next day and three
// days on, one for each branch of when().
const QDateTime kWordsNow(QDate(2026, 12, 14), QTime(10, 0));
const QDateTime kLaterToday(QDate(2026, 12, 14), QTime(15, 5));
const QDateTime kEarlierToday(QDate(2026, 12, 14), QTime(8, 30));
const QDateTime kTomorrow(QDate(2026, 12, 15), QTime(9, 7));
const QDateTime kInThreeDays(QDate(2026, 12, 17), QTime(12, 0));

// These QDateTimes are in local time, so every moment and "now" shares the run's zone.
double ms(const QDateTime& moment) { return double(moment.toMSecsSinceEpoch()); }
QString clockOf(const QDateTime& moment, const char* locale) { return NativeFormat::clock(moment, locale); }

// Kind and label are fixed; wall, return and running are the only things that vary between rows.
TowerAgent agentWith(const QString& tone, std::optional<QDateTime> wall = {}, std::optional<QDateTime> back = {},
                 qint64 running = 0) {
    return TowerAgent{QStringLiteral("claude"),
                      QStringLiteral("Claude"),
                      tone,
                      wall ? std::optional(ms(*wall)) : std::nullopt,
                      back ? std::optional(ms(*back)) : std::nullopt,
                      2,
                      1,
                      running};
}

// Earlier and later the same day both say "at" plus the clock, the next day says "tomorrow", and
// anything further falls back to NativeFormat::forecastTime.
TEST(TowerWords, WhenSaysAtOnlyForAMomentOfToday) {
    struct Row {
        QDateTime moment;
        QString english;
        QString french;
    };
    const Row rows[] = {
        {kLaterToday, "at " + clockOf(kLaterToday, "en"), "à " + clockOf(kLaterToday, "fr")},
        {kEarlierToday, "at " + clockOf(kEarlierToday, "en"), "à " + clockOf(kEarlierToday, "fr")},
        {kTomorrow, "tomorrow " + clockOf(kTomorrow, "en"), "demain " + clockOf(kTomorrow, "fr")},
        {kInThreeDays, NativeFormat::forecastTime(ms(kInThreeDays), "en", kWordsNow),
         NativeFormat::forecastTime(ms(kInThreeDays), "fr", kWordsNow)},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TowerWords::when(ms(row.moment), false, "en", kWordsNow), row.english) << row.english.toStdString();
        EXPECT_EQ(TowerWords::when(ms(row.moment), true, "fr", kWordsNow), row.french) << row.french.toStdString();
    }
    // Guards that a moment three days away never takes the same-day wording.
    EXPECT_FALSE(TowerWords::when(ms(kInThreeDays), false, "en", kWordsNow).startsWith("at "));
}

// Soon without a wall gives "low margin", with a wall "lasts until"; out uses its return and
// ignores its wall; unknown ignores its wall; calm with a wall also says "lasts until". A tone
// that differs only in case, like "Soon", reads as available.
TEST(TowerWords, StateByToneWithTheRunningSessions) {
    struct Row {
        const char* why;
        TowerAgent agent;
        QString english;
        QString french;
    };
    const QString today = clockOf(kLaterToday, "en");
    const QString todayFr = clockOf(kLaterToday, "fr");
    // The session suffix is singular for 1, plural otherwise, and absent for 0.
    const Row rows[] = {
        {"soon, no wall, 3 running", agentWith("soon", {}, {}, 3), "low margin · 3 sessions", "marge réduite · 3 sessions"},
        {"soon, no wall, 1 running", agentWith("soon", {}, {}, 1), "low margin · 1 session", "marge réduite · 1 session"},
        {"soon, no wall, none running", agentWith("soon"), "low margin", "marge réduite"},
        {"soon with a wall", agentWith("soon", kLaterToday), "lasts until " + today, "tient jusqu’à " + todayFr},
        {"out without return", agentWith("out", kLaterToday), "out", "épuisé"},
        {"out, back today", agentWith("out", {}, kLaterToday), "out, back at " + today, "épuisé, revient à " + todayFr},
        {"out, back tomorrow", agentWith("out", {}, kTomorrow, 2),
         "out, back tomorrow " + clockOf(kTomorrow, "en") + " · 2 sessions",
         "épuisé, revient demain " + clockOf(kTomorrow, "fr") + " · 2 sessions"},
        {"unknown, whatever its wall", agentWith("unknown", kLaterToday), "not measured", "mesure inconnue"},
        {"calm", agentWith("calm"), "available", "disponible"},
        {"calm with a wall", agentWith("calm", kTomorrow), "lasts until tomorrow " + clockOf(kTomorrow, "en"),
         "tient jusqu’à demain " + clockOf(kTomorrow, "fr")},
        {"a tone of the engine's", agentWith("Soon", {}, {}, 1), "available · 1 session", "disponible · 1 session"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TowerWords::state(row.agent, false, "en", kWordsNow), row.english) << row.why;
        EXPECT_EQ(TowerWords::state(row.agent, true, "fr", kWordsNow), row.french) << row.why;
    }
    // line() puts the label before the state, joined by " · ".
    EXPECT_EQ(TowerWords::line(agentWith("calm", {}, {}, 2), false, "en", kWordsNow), "Claude · available · 2 sessions");
}

// A frame with no agents gives the add-an-account text at any age; otherwise one line per agent,
// plus an old-reading line only beyond 30 minutes.
TEST(TowerWords, TooltipListsEveryKindAndMarksAnOldReading) {
    const double now = ms(kWordsNow);
    TowerFrame frame{now, QStringLiteral("calm"), {}, {}, {agentWith("calm"), agentWith("out")}};
    // The second agent is relabelled so the two lines can be told apart.
    frame.agents[1].label = QStringLiteral("Codex");
    // Already 31 minutes old, yet without agents it still gets no old-reading line.
    TowerFrame empty{now - 31 * 60'000.0, QStringLiteral("calm"), {}, {}, {}};
    struct Row {
        const char* why;
        std::optional<TowerFrame> frame;
        double age;
        QString english;
        QString french;
    };
    const Row rows[] = {
        {"no frame yet", std::nullopt, 0, "Add an account to follow your agents.",
         "Ajoutez un compte pour suivre vos agents."},
        {"no agents, however old", empty, 0, "Add an account to follow your agents.",
         "Ajoutez un compte pour suivre vos agents."},
        {"fresh", frame, 0, "Claude · available\nCodex · out", "Claude · disponible\nCodex · épuisé"},
        {"exactly 30 minutes old", frame, 1'800'000, "Claude · available\nCodex · out",
         "Claude · disponible\nCodex · épuisé"},
        {"31 minutes old", frame, 31 * 60'000.0, "Claude · available\nCodex · out\nOld reading",
         "Claude · disponible\nCodex · épuisé\nLecture ancienne"},
    };
    for (const auto& row : rows) {
        // The tooltip takes the reading moment as now plus the row's age, so `age` is how old the
        // frame is.
        EXPECT_EQ(TowerWords::tooltip(row.frame, now + row.age, false, "en"), row.english) << row.why;
        EXPECT_EQ(TowerWords::tooltip(row.frame, now + row.age, true, "fr"), row.french) << row.why;
    }
}

// Soon titles say "today" without a time and "at" plus the clock with one; out and back use the
// upper-cased label. In these rows the gesture flag changes the caption only for soon.
TEST(TowerWords, ToastOfAMoment) {
    struct Row {
        const char* why;
        TowerMoment moment;
        bool gesture;
        bool french;
        QString title;
        QString caption;
        const Pixels::Sprite& sprite;
        QColor ink;
    };
    const double later = ms(kLaterToday);
    const double tomorrow = ms(kTomorrow);
    // Upper-cased because the toast titles are upper case throughout.
    const QString laterEn = clockOf(kLaterToday, "en").toUpper();
    const QString laterFr = clockOf(kLaterToday, "fr").toUpper();
    const Row rows[] = {
        {"soon, no time",
         {"claude", "Claude", "soon", {}},
         false,
         false,
         "WALL TODAY",
         "Claude, at the current pace",
         Pixels::soon(),
         Toast::soonInk()},
        {"soon, no time, French",
         {"claude", "Claude", "soon", {}},
         false,
         true,
         "MUR AUJOURD’HUI",
         "Claude, au rythme actuel",
         Pixels::soon(),
         Toast::soonInk()},
        {"soon today, a move suggested",
         {"claude", "Claude", "soon", later},
         true,
         false,
         "WALL AT " + laterEn,
         "Claude · one move in the menu",
         Pixels::soon(),
         Toast::soonInk()},
        {"soon today, a move suggested, French",
         {"claude", "Claude", "soon", later},
         true,
         true,
         "MUR À " + laterFr,
         "Claude · un geste dans le menu",
         Pixels::soon(),
         Toast::soonInk()},
        {"out, no return",
         {"claude", "Claude", "out", {}},
         false,
         false,
         "CLAUDE IS OUT",
         "Return unknown",
         Pixels::out(),
         Toast::outInk()},
        {"out, no return, French",
         {"claude", "Claude", "out", {}},
         true,
         true,
         "CLAUDE ÉPUISÉ",
         "Retour inconnu",
         Pixels::out(),
         Toast::outInk()},
        {"out, back tomorrow",
         {"claude", "Claude", "out", tomorrow},
         false,
         false,
         "CLAUDE IS OUT",
         "Back tomorrow " + clockOf(kTomorrow, "en"),
         Pixels::out(),
         Toast::outInk()},
        {"out, back tomorrow, French",
         {"claude", "Claude", "out", tomorrow},
         false,
         true,
         "CLAUDE ÉPUISÉ",
         "Revient demain " + clockOf(kTomorrow, "fr"),
         Pixels::out(),
         Toast::outInk()},
        {"back",
         {"claude", "Claude", "back", {}},
         true,
         false,
         "CLAUDE IS BACK",
         "Available again",
         Pixels::calm(),
         Toast::calmInk()},
        {"back, French",
         {"claude", "Claude", "back", {}},
         false,
         true,
         "CLAUDE REVIENT",
         "De nouveau disponible",
         Pixels::calm(),
         Toast::calmInk()},
    };
    // The language flag and the locale follow the same row field.
    for (const auto& row : rows) {
        const auto style = TowerWords::toast(row.moment, row.gesture, row.french, row.french ? "fr" : "en", kWordsNow);
        EXPECT_EQ(style.title, row.title) << row.why;
        EXPECT_EQ(style.caption, row.caption) << row.why;
        EXPECT_EQ(style.sprite, row.sprite) << row.why;
        EXPECT_EQ(style.spriteInk, row.ink) << row.why;
        // No toast of a moment carries an action.
        EXPECT_FALSE(style.action.has_value()) << row.why;
    }
}

// The caption is the notice text unchanged; only the error flag chooses the title, sprite and ink.
TEST(TowerWords, NoticeToastKeepsTheTextAndSaysWhetherItWorked) {
    const QString text = QStringLiteral("Compte a•••@b.c utilisé");
    struct Row {
        bool error;
        bool french;
        const char* title;
        const Pixels::Sprite& sprite;
        QColor ink;
    };
    const Row rows[] = {
        {false, false, "DONE", Pixels::calm(), Toast::calmInk()},
        {false, true, "C’EST FAIT", Pixels::calm(), Toast::calmInk()},
        {true, false, "NOT NOW", Pixels::out(), Toast::outInk()},
        {true, true, "PAS MAINTENANT", Pixels::out(), Toast::outInk()},
    };
    for (const auto& row : rows) {
        // Full locale names are passed here, unlike the two-letter ones in the other tests.
        const auto style = TowerWords::notice(text, row.error, row.french, row.french ? "fr_FR" : "en_US");
        EXPECT_EQ(style.title, row.title) << row.title;
        EXPECT_EQ(style.caption, text) << row.title;
        EXPECT_EQ(style.sprite, row.sprite) << row.title;
        EXPECT_EQ(style.spriteInk, row.ink) << row.title;
        EXPECT_FALSE(style.action.has_value()) << row.title;
    }
}

} // namespace
} // namespace ombrix
