/*
 * Checks the wording AgentsWords produces for agent activity: byte sizes, processor share, memory
 * and its gauge, session and project titles, state names, leftover headings, refusal reasons and
 * clean-up results, most of them in English and in French. A bool argument of true picks French
 * throughout. Most tests are tables of rows run through the same assertions, and each row streams
 * a value into the failure message so a failing row can be found. Sizes are written in binary
 * units built from kWordsMiB and kWordsGiB.
 */
#include "watch/AgentsWords.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// 2^20 bytes; a GiB is 1024 of these, so row sizes read as exact binary multiples.
constexpr double kWordsMiB = 1'048'576;
constexpr double kWordsGiB = 1024 * kWordsMiB;
// The no-break space that the French text puts between a number and its percent sign.
const QString kNoBreak = QStringLiteral("\u00A0");

// Builds a Goodbye with the given stopped count and bytes, and one Refused per reason, all for the
// means "node", so the expected texts can name it. The leading 1 is passed as is.
AgentsFrame::Goodbye goodbye(qint64 stopped, double bytes, const QStringList& refusals) {
    AgentsFrame::Goodbye result{1, stopped, bytes, {}};
    for (const auto& reason : refusals)
        result.refused << AgentsFrame::Goodbye::Refused{QStringLiteral("node"), reason};
    return result;
}

// The rows show the rule: under 1000 MiB the size stays in whole megabytes, rounding half to even,
// so 0.5 MiB gives 0 and 1.5 MiB gives 2. From 1000 MiB up it turns to gigabytes with one decimal
// and drops a ".0", so 1000 MiB is 0.977 GiB and reads "1 GB". At 100 GB and above no fraction
// shows (150.4 GiB reads "150"). Nothing is grouped and no unit above GB is used.
TEST(AgentsWords, SizesChooseTheUnitBeforeRounding) {
    struct Row {
        double bytes;
        const char* locale;
        QString english;
        QString french;
    };
    const Row rows[] = {
        {524'288'000, "en", "500 MB", "500 Mo"},
        {0, "en", "0 MB", "0 Mo"},
        {1'048'575'999, "en", "1000 MB", "1000 Mo"}, // 999.99 MiB: megabytes, no grouping
        {1000 * kWordsMiB, "en", "1 GB", "1 Go"},         // 0.977 GiB rounds to 1.0, shown without a fraction
        {kWordsGiB, "en", "1 GB", "1 Go"},
        {1.5 * kWordsGiB, "en_US", "1.5 GB", "1,5 Go"},
        {2.25 * kWordsGiB, "en", "2.2 GB", "2,2 Go"}, // half to even
        {2.75 * kWordsGiB, "en", "2.8 GB", "2,8 Go"},
        {0.5 * kWordsMiB, "en", "0 MB", "0 Mo"},
        {1.5 * kWordsMiB, "en", "2 MB", "2 Mo"},
        {99.96 * kWordsGiB, "en", "100 GB", "100 Go"},
        {102'400 * kWordsMiB, "en", "100 GB", "100 Go"},
        {150.4 * kWordsGiB, "en", "150 GB", "150 Go"},
        {2048 * kWordsGiB, "en", "2048 GB", "2048 Go"},
    };
    // The English column uses each row's own locale, while the French column always uses fr_FR, so
    // both the decimal point and the decimal comma are checked on every row.
    for (const auto& row : rows) {
        EXPECT_EQ(AgentsWords::bytes(row.bytes, false, row.locale), row.english) << row.bytes;
        EXPECT_EQ(AgentsWords::bytes(row.bytes, true, "fr_FR"), row.french) << row.bytes;
    }
}

// The processor share is rounded to a whole percent (12.3 gives 12), negatives are held at 0,
// values above 100 are kept, and French puts a no-break space before the sign.
TEST(AgentsWords, ProcessorUseAndMemoryOfTheMachine) {
    struct Row {
        double percent;
        const char* locale;
        QString expected;
    };
    const Row rows[] = {
        {12.3, "en", "12%"}, {12.3, "fr", "12" + kNoBreak + "%"}, {250, "en", "250%"}, {-4, "en", "0%"},
        {0, "en", "0%"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AgentsWords::cpu(row.percent, row.locale), row.expected) << row.percent << " " << row.locale;

    // Memory joins the frame's total bytes and the machine size with "of" or "sur", each side
    // formatted as bytes() would: 1.5 GiB of 16 GiB.
    AgentsFrame frame;
    frame.machineBytes = 16 * kWordsGiB;
    frame.total.bytes = 1.5 * kWordsGiB;
    EXPECT_EQ(AgentsWords::memory(frame, false, "en"), "1.5 GB of 16 GB");
    EXPECT_EQ(AgentsWords::memory(frame, true, "fr"), "1,5 Go sur 16 Go");
}

// A gauge exists only when the frame was read, the machine size is above zero and at least one
// session is counted. Its share is used bytes over machine bytes, never capped (150 of 100 gives
// 1.5). The tone is calm below 0.7, soon from 0.7 up to just under 0.9, and out from 0.9, so 12 of
// 16 GiB (0.75) is soon and 15 of 16 (0.9375) is out.
TEST(AgentsWords, MemoryGaugeOnlyForAReadingWithSessions) {
    using Tone = MenuRowContent::Gauge::Tone;
    using Gauge = MenuRowContent::Gauge;
    struct Row {
        const char* why;
        bool read;
        double machine;
        qint64 sessions;
        double used;
        std::optional<Gauge> gauge;
    };
    const Row rows[] = {
        {"half", true, 16 * kWordsGiB, 1, 8 * kWordsGiB, Gauge{0.5, Tone::calm}},
        {"just under 0.7", true, 100, 1, 69.99, Gauge{0.6999, Tone::calm}},
        {"0.7", true, 100, 1, 70, Gauge{0.7, Tone::soon}},
        {"12 of 16", true, 16 * kWordsGiB, 2, 12 * kWordsGiB, Gauge{0.75, Tone::soon}},
        {"0.9", true, 100, 1, 90, Gauge{0.9, Tone::out}},
        {"15 of 16", true, 16 * kWordsGiB, 1, 15 * kWordsGiB, Gauge{0.9375, Tone::out}},
        {"more than the machine, not held", true, 100, 1, 150, Gauge{1.5, Tone::out}},
        {"no session", true, 16 * kWordsGiB, 0, 8 * kWordsGiB, std::nullopt},
        {"reading failed", false, 16 * kWordsGiB, 1, 8 * kWordsGiB, std::nullopt},
        {"no machine size", true, 0, 1, 8 * kWordsGiB, std::nullopt},
        {"a negative machine size", true, -1, 1, 8 * kWordsGiB, std::nullopt},
    };
    for (const auto& row : rows) {
        AgentsFrame frame;
        frame.read = row.read;
        frame.machineBytes = row.machine;
        frame.total = {row.sessions, row.used, 0};
        const auto gauge = AgentsWords::share(frame);
        // ASSERT rather than EXPECT, so a missing gauge stops the row before gauge is
        // dereferenced.
        ASSERT_EQ(gauge.has_value(), row.gauge.has_value()) << row.why;
        if (gauge) {
            EXPECT_DOUBLE_EQ(gauge->share, row.gauge->share) << row.why;
            EXPECT_EQ(gauge->tone, row.gauge->tone) << row.why;
        }
    }
}

// A session title is the label, then " · " and the name when one is set, even an empty one,
// otherwise the account. A long name or account is shortened and ends with an ellipsis.
TEST(AgentsWords, TitlesAndStates) {
    struct SessionRow {
        std::optional<QString> name;
        std::optional<QString> account;
        QString title;
    };
    const SessionRow sessions[] = {
        {{}, "work", "main · work"},
        {"fix the build", "work", "main · fix the build"},
        {{}, {}, "main"},
        {"", "work", "main · "},
        {"Atelier de reliure, Saint-Germain, Paris", {}, "main · Atelier de reliure…"},
        {{}, "someone.with.a.long.address@example.org", "main · someone.with.a.long.address@exampl…"},
    };
    for (const auto& row : sessions) {
        AgentSession session;
        session.label = QStringLiteral("main");
        session.name = row.name;
        session.account = row.account;
        EXPECT_EQ(AgentsWords::session(session), row.title) << row.title.toStdString();
    }

    // A default project reads "No folder" in either language, and setting only a path leaves that
    // unchanged. Once a name is assigned, even an empty QString, that name is shown as it stands.
    AgentProject project;
    EXPECT_EQ(AgentsWords::project(project, false), "No folder");
    EXPECT_EQ(AgentsWords::project(project, true), "Sans dossier");
    project.cwd = QStringLiteral("/home/me/ombrix");
    EXPECT_EQ(AgentsWords::project(project, false), "No folder");
    project.name = QString();
    EXPECT_EQ(AgentsWords::project(project, false), "");
    project.name = QStringLiteral("ombrix");
    EXPECT_EQ(AgentsWords::project(project, true), "ombrix");

    struct StateRow {
        std::optional<QString> state;
        std::optional<QString> english;
        std::optional<QString> french;
    };
    // Only the exact lowercase keys working, prompt and waiting have words. Any other state, a
    // different case or no state at all gives no text.
    const StateRow states[] = {
        {"working", "Working", "Au travail"},
        {"prompt", "At its prompt", "À son invite"},
        {"waiting", "Waiting", "Attend"},
        {"idle", {}, {}},
        {"Working", {}, {}},
        {{}, {}, {}},
    };
    for (const auto& row : states) {
        EXPECT_EQ(AgentsWords::state(row.state, false), row.english) << row.state.value_or("none").toStdString();
        EXPECT_EQ(AgentsWords::state(row.state, true), row.french) << row.state.value_or("none").toStdString();
    }
}

// A heading has a title and an optional detail. A process count of zero or below reads as tidy
// with no detail, even when bytes remain. Otherwise the detail gives the count, singular at
// exactly 1, then the size. French uses "processus" for both forms.
TEST(AgentsWords, LeftoversHeading) {
    struct Row {
        qint64 processes;
        double bytes;
        AgentsWords::Heading english;
        AgentsWords::Heading french;
    };
    const Row rows[] = {
        {0, 5 * kWordsMiB, {"All tidy", {}}, {"Tout est rangé", {}}},
        {-1, 0, {"All tidy", {}}, {"Tout est rangé", {}}},
        {1,
         200 * kWordsMiB,
         {"Left by ended sessions", "1 process · 200 MB"},
         {"Restes de sessions finies", "1 processus · 200 Mo"}},
        {4,
         1.5 * kWordsGiB,
         {"Left by ended sessions", "4 processes · 1.5 GB"},
         {"Restes de sessions finies", "4 processus · 1,5 Go"}},
    };
    for (const auto& row : rows) {
        AgentsFrame::Leftovers leftovers;
        leftovers.processes = row.processes;
        leftovers.bytes = row.bytes;
        EXPECT_EQ(AgentsWords::leftovers(leftovers, false, "en"), row.english) << row.processes;
        EXPECT_EQ(AgentsWords::leftovers(leftovers, true, "fr"), row.french) << row.processes;
    }
}

// Refusal reasons are matched exactly. live-session and session-tool share one text, and any other
// value, including "Gone" in capitals or the empty string, falls back to the "not one to stop"
// wording.
TEST(AgentsWords, RefusalsAndCleanUpResults) {
    struct RefusalRow {
        const char* reason;
        const char* english;
        const char* french;
    };
    const RefusalRow refusals[] = {
        {"changed", "it changed since the reading", "il a changé depuis la lecture"},
        {"gone", "it was already gone", "il était déjà parti"},
        {"survived", "it is still running", "il tourne encore"},
        {"kept", "left on purpose (REAPER_KEEP)", "laissé exprès (REAPER_KEEP)"},
        {"live-session", "a running session holds it", "une session vivante le tient"},
        {"session-tool", "a running session holds it", "une session vivante le tient"},
        {"Gone", "it is not one to stop", "il n’est pas à arrêter"},
        {"", "it is not one to stop", "il n’est pas à arrêter"},
    };
    for (const auto& row : refusals) {
        EXPECT_EQ(AgentsWords::refusal(row.reason, false), row.english) << row.reason;
        EXPECT_EQ(AgentsWords::refusal(row.reason, true), row.french) << row.reason;
    }

    struct GoodbyeRow {
        const char* why;
        AgentsFrame::Goodbye goodbye;
        QString english;
        QString french;
    };
    // A goodbye joins its parts with " · ". The stopped part appears for a nonzero count, negative
    // included, and is absent at zero. Only the first refusal is spelled out and the rest are
    // counted: two refusals give "(and 1 more)", three give "(and 2 more)". With nothing stopped
    // and nothing refused the text is empty.
    const GoodbyeRow goodbyes[] = {
        {"nothing at all", goodbye(0, 0, {}), "", ""},
        {"stopped only", goodbye(1, 20 * kWordsMiB, {}), "Stopped: 1 process, 20 MB freed",
         "Arrêté : 1 processus, 20 Mo rendus"},
        {"stopped and one refusal", goodbye(3, 300 * kWordsMiB, {"gone"}),
         "Stopped: 3 processes, 300 MB freed · Nothing stopped for node: it was already gone",
         "Arrêté : 3 processus, 300 Mo rendus · Rien arrêté pour node : il était déjà parti"},
        {"two refusals", goodbye(0, 0, {"kept", "gone"}),
         "Nothing stopped for node: left on purpose (REAPER_KEEP) (and 1 more)",
         "Rien arrêté pour node : laissé exprès (REAPER_KEEP) (et 1 autre)"},
        {"three refusals", goodbye(0, 0, {"survived", "gone", "kept"}),
         "Nothing stopped for node: it is still running (and 2 more)",
         "Rien arrêté pour node : il tourne encore (et 2 autres)"},
        {"a negative count still counts as stopped", goodbye(-1, 0, {}), "Stopped: -1 processes, 0 MB freed",
         "Arrêté : -1 processus, 0 Mo rendus"},
    };
    for (const auto& row : goodbyes) {
        EXPECT_EQ(AgentsWords::goodbye(row.goodbye, false, "en"), row.english) << row.why;
        EXPECT_EQ(AgentsWords::goodbye(row.goodbye, true, "fr"), row.french) << row.why;
    }
    // The means is shown as the engine wrote it.
    auto odd = goodbye(0, 0, {"gone"});
    // Angle brackets in the means come out unchanged, with no escaping.
    odd.refused[0].means = QStringLiteral("brisk <dev>");
    EXPECT_EQ(AgentsWords::goodbye(odd, false, "en"), "Nothing stopped for brisk <dev>: it was already gone");
}

} // namespace
} // namespace ombrix
