/*
 * Tests ActivityPage::of, which turns an optional AgentsFrame, the store's locale and address
 * masking, and a current time into the page's texts. Each test starts from busyFrame or idleFrame,
 * changes a field or two, and compares whole pages or single fields with English and French
 * wording. Together they fix when only a note appears, how groups and sessions are titled, when
 * the read time gets an age prefix, when the stop offer shows, and that extreme numbers are still
 * worded.
 */
#include "watch/ActivityPage.h"

#include "ActivityRig.h"
#include "design/NativeFormat.h"
#include "watch/AgentsWords.h"

#include <gtest/gtest.h>

#include <limits>

namespace ombrix {
namespace {

using test::ActivityStore;
using test::kActivityNow;
using test::kMiB;
using test::kReadAt;

// Builds the read-time text through NativeFormat against kActivityNow as the reference moment, so
// expectations never depend on the real clock.
QString readAt(double at, const QString& locale) {
    return NativeFormat::time(at, locale, QDateTime::fromMSecsSinceEpoch(qint64(kActivityNow)));
}

// A missing frame and a frame with `read` false each yield a page that carries only a note. fr_CA
// gets the same French text as fr_FR.
TEST(ActivityPage, WithoutAReadableFrameOnlyTheNote) {
    AgentsFrame unreadable = test::busyFrame();
    unreadable.read = false;
    const struct {
        std::optional<AgentsFrame> frame;
        const char* locale;
        QString note;
    } rows[] = {
        {std::nullopt, "en_US", "Reading sessions…"},
        {std::nullopt, "fr_FR", "Lecture des sessions…"},
        {unreadable, "en_US", "Could not read this computer’s processes"},
        {unreadable, "fr_CA", "Lecture des processus impossible"},
    };
    for (const auto& row : rows) {
        ActivityStore store(row.locale);
        ActivityPage expected;
        expected.note = row.note;
        // Comparing with a default page plus its note fails if any other field is filled.
        const ActivityPage page = ActivityPage::of(row.frame, store.store(), kActivityNow);
        EXPECT_EQ(page, expected) << row.note.toStdString();
        EXPECT_TRUE(page.leftovers.isEmpty());
        EXPECT_FALSE(page.canStop());
    }
}

// Projects come out in frame order: the one with a path first, then the untitled one, which is
// named "No folder".
TEST(ActivityPage, RunningAgentsInEnglishKeepTheEngineOrder) {
    ActivityStore store;
    const ActivityPage page = ActivityPage::of(test::busyFrame(), store.store(), kActivityNow);

    ActivityPage expected;
    // Built from total bytes over machine bytes, not from the frame's own memory text, giving a
    // share of 2.5 / 16 = 0.15625 and a calm tone.
    expected.memory = "2.5 GB of 16 GB";
    expected.share = MenuRowContent::Gauge{2.5 / 16, MenuRowContent::Gauge::Tone::calm};
    // Sessions come from the frame's total (3), while projects are counted from the list (2).
    expected.count = "3 sessions · 2 projects";
    const QString cpu12 = AgentsWords::cpu(12.3, "en_US");
    expected.projects = {
        {"lantern",
         "/home/robin/lantern",
         "1 session",
         "1.2 GB",
         AgentsWords::cpu(30, "en_US"),
         {{4101,
           "claude · fix-tests",
           "Working · robin@example.org",
           "300 MB",
           cpu12,
           false,
           {{"vite ×3", "180 MB", true, {":5173", ":24678"}}, {"tsc", "90 MB", false, {}}}}}},
        {"No folder",
         std::nullopt,
         "2 sessions",
         "1.3 GB",
         AgentsWords::cpu(11, "en_US"),
         {{4202, "codex · work", "At its prompt", "300 MB", cpu12, false, {}},
          {4203, "claude", "Waiting", "300 MB", cpu12, true, {}}}},
    };
    // The leftover heading and line come from the leftover totals (3 processes, 200 MiB). Each
    // item keeps its ports and its session, worded as "session abc".
    expected.leftovers = "Left by ended sessions";
    expected.leftoversLine = "3 processes · 200 MB";
    expected.items = {{"node ×2", "150 MB", {":3000"}, "session abc"}, {"esbuild", "50 MB", {}, std::nullopt}};
    expected.kept = "Kept, never stopped: 2 processes · 64 MB";
    expected.goodbye = "Stopped: 3 processes, 300 MB freed · Nothing stopped for node: it was already gone";
    expected.read = "Read " + readAt(kReadAt, "en_US");
    // The stop count is leftovers.processes (3), not the number of item groups (2).
    expected.stop = "Thanks, Goodbye (3 leftovers)";
    EXPECT_EQ(page, expected);
    EXPECT_TRUE(page.canStop());
}

TEST(ActivityPage, FrenchTexts) {
    ActivityStore store("fr_FR");
    const ActivityPage page = ActivityPage::of(test::busyFrame(), store.store(), kActivityNow);
    EXPECT_EQ(page.memory, "2,5 Go sur 16 Go");
    EXPECT_EQ(page.count, "3 sessions · 2 projets");
    EXPECT_EQ(page.projects[1].title, "Sans dossier");
    EXPECT_EQ(page.projects[0].sessions[0].line, "Au travail · robin@example.org");
    EXPECT_EQ(page.leftovers, "Restes de sessions finies");
    EXPECT_EQ(page.kept, "Gardés, jamais arrêtés : 2 processus · 64 Mo");
    EXPECT_EQ(page.read, "Lu " + readAt(kReadAt, "fr_FR"));
    EXPECT_EQ(page.stop, "Merci, au revoir (3 restes)");
    EXPECT_EQ(page.items[0].session, "session abc");
}

// The limit is 300'000 ms and inclusive: an age of exactly 300'000 still reads "Read", 300'001
// does not. A frame time ahead of now counts as fresh.
TEST(ActivityPage, ReadingAgesOnlyPastTheLimit) {
    const struct {
        double age;
        const char* locale;
        const char* prefix;
    } rows[] = {
        {0, "en_US", "Read "},
        {300'000, "en_US", "Read "},
        {300'001, "en_US", "Older reading · "},
        {300'001, "fr_FR", "Lecture ancienne · "},
        {-3'600'000, "en_US", "Read "}, // a clock ahead of ours is no older reading
    };
    for (const auto& row : rows) {
        ActivityStore store(row.locale);
        AgentsFrame frame = test::busyFrame();
        frame.at = kActivityNow - row.age;
        EXPECT_EQ(ActivityPage::of(frame, store.store(), kActivityNow).read,
                  QString::fromUtf8(row.prefix) + readAt(frame.at, row.locale))
            << row.age;
    }
}

// With no projects and zero totals, the note replaces the sessions, and the memory text and gauge
// are absent. Leftovers and the stop remain because items remain.
TEST(ActivityPage, NoAgentRunningStillShowsLeftoversAndTheStop) {
    for (const auto& [locale, note, count] : {std::tuple{"en_US", "No agent running", "0 sessions · 0 projects"},
                                              std::tuple{"fr_FR", "Aucun agent ne tourne", "0 sessions · 0 projets"}}) {
        ActivityStore store(locale);
        const ActivityPage page = ActivityPage::of(test::idleFrame(), store.store(), kActivityNow);
        EXPECT_EQ(page.note, QString::fromUtf8(note));
        EXPECT_EQ(page.count, QString::fromUtf8(count));
        EXPECT_FALSE(page.share);
        EXPECT_FALSE(page.memory);
        EXPECT_TRUE(page.projects.isEmpty());
        EXPECT_EQ(page.items.size(), 2);
        EXPECT_FALSE(page.leftovers.isEmpty());
        EXPECT_TRUE(page.canStop());
        EXPECT_TRUE(page.read);
        EXPECT_FALSE(page.kept);
        EXPECT_FALSE(page.goodbye);
    }
}

// One item with zero processes still offers a stop worded "0 leftovers", while the heading becomes
// "All tidy" and the line disappears. Later, five processes with no items keep the line but drop
// the stop.
TEST(ActivityPage, TheStopFollowsTheItemsNotTheCount) {
    ActivityStore store;
    AgentsFrame frame = test::idleFrame();
    frame.leftovers.processes = 0;
    frame.leftovers.items.resize(1);
    ActivityPage page = ActivityPage::of(frame, store.store(), kActivityNow);
    EXPECT_EQ(page.stop, "Thanks, Goodbye (0 leftovers)");
    EXPECT_EQ(page.leftovers, "All tidy");
    EXPECT_FALSE(page.leftoversLine);

    frame.leftovers.processes = 1;
    EXPECT_EQ(ActivityPage::of(frame, store.store(), kActivityNow).stop, "Thanks, Goodbye (1 leftover)");

    frame.leftovers.processes = 5;
    frame.leftovers.items.clear();
    page = ActivityPage::of(frame, store.store(), kActivityNow);
    EXPECT_FALSE(page.stop);
    EXPECT_TRUE(page.items.isEmpty());
    EXPECT_EQ(page.leftoversLine, "5 processes · 200 MB");
}

// A group gets a "×n" suffix only from two processes up: 0 and 1 show the bare name. Leftover
// items follow the same rule.
TEST(ActivityPage, GroupsKeptLineAndCleanUpResult) {
    ActivityStore store;
    const struct {
        qint64 processes;
        const char* title;
    } groups[] = {{0, "vite"}, {1, "vite"}, {2, "vite ×2"}, {3, "vite ×3"}};
    for (const auto& group : groups) {
        AgentsFrame frame = test::busyFrame();
        frame.projects[0].sessions[0].means[0].processes = group.processes;
        frame.leftovers.items[0].processes = group.processes;
        const ActivityPage page = ActivityPage::of(frame, store.store(), kActivityNow);
        EXPECT_EQ(page.projects[0].sessions[0].means[0].title, group.title) << group.processes;
        EXPECT_EQ(page.items[0].title, QString(group.title).replace("vite", "node")) << group.processes;
    }

    AgentsFrame frame = test::busyFrame();
    // Kept bytes alone never produce the kept line; the process count must be above zero.
    frame.leftovers.kept = {0, 900 * kMiB};
    // Zero stopped, zero bytes and no refusals still give a goodbye, worded as an empty string
    // rather than left absent.
    frame.goodbye = AgentsFrame::Goodbye{kReadAt, 0, 0, {}};
    ActivityPage page = ActivityPage::of(frame, store.store(), kActivityNow);
    EXPECT_FALSE(page.kept) << "no kept line without a kept process, whatever the bytes";
    ASSERT_TRUE(page.goodbye) << "a clean-up that did nothing is still a result";
    EXPECT_EQ(*page.goodbye, "");

    frame.leftovers.kept = {1, 64 * kMiB};
    frame.goodbye.reset();
    page = ActivityPage::of(frame, store.store(), kActivityNow);
    EXPECT_EQ(page.kept, "Kept, never stopped: 1 process · 64 MB");
    EXPECT_FALSE(page.goodbye);
}

// A session's name, when present, joins its label in the title, and the account goes on the line
// after the state word. Without a name, the account moves into the title and the line keeps only
// the state. A state with no wording ("idle") leaves the line empty, and no state leaves the
// account alone.
TEST(ActivityPage, SessionLineByWhetherItHasAName) {
    const struct {
        std::optional<QString> name;
        std::optional<QString> account;
        std::optional<QString> state;
        QString title;
        QString line;
    } rows[] = {
        {"fix", "work", "working", "main · fix", "Working · work"},
        {std::nullopt, "work", "working", "main · work", "Working"},
        {"fix", std::nullopt, "idle", "main · fix", ""},
        {std::nullopt, std::nullopt, std::nullopt, "main", ""},
        {"fix", "work", std::nullopt, "main · fix", "work"},
    };
    ActivityStore store;
    for (const auto& row : rows) {
        AgentsFrame frame = test::busyFrame();
        AgentSession& session = frame.projects[0].sessions[0];
        session.label = "main";
        session.name = row.name;
        session.account = row.account;
        session.state = row.state;
        const ActivityPage::Session shown =
            ActivityPage::of(frame, store.store(), kActivityNow).projects[0].sessions[0];
        EXPECT_EQ(shown.title, row.title) << row.title.toStdString();
        EXPECT_EQ(shown.line, row.line) << row.title.toStdString();
    }
}

// Masking goes through the store's display(), so both the line and the title equal display()
// applied to the unmasked text.
TEST(ActivityPage, AddressesAreMaskedWhenTheUserHidesThem) {
    AgentsFrame frame = test::busyFrame();
    frame.projects[1].sessions[0].account = QStringLiteral("robin@example.org");
    ActivityStore hidden("en_US", true);
    const ActivityPage page = ActivityPage::of(frame, hidden.store(), kActivityNow);
    // Checks first that this store really changes the text, so the comparisons below cannot pass
    // on unmasked text.
    const QString maskedLine = hidden.store().display("Working · robin@example.org");
    ASSERT_NE(maskedLine, "Working · robin@example.org") << "the store masks addresses";
    EXPECT_EQ(page.projects[0].sessions[0].line, maskedLine);
    EXPECT_EQ(page.projects[1].sessions[0].title, hidden.store().display("codex · robin@example.org"));
    EXPECT_FALSE(page.projects[1].sessions[0].title.contains("robin@example.org"));
}

// NaN, ±max, -1 and infinity go into times, bytes and cpu, and qint64 extremes into counts and
// ports. The page must still build, with texts equal to AgentsWords' own wording.
TEST(ActivityPage, OutlandishNumbersAreWordedNotFatal) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double huge = std::numeric_limits<double>::max();
    ActivityStore store;
    for (const double value : {nan, huge, -huge, -1.0, std::numeric_limits<double>::infinity()}) {
        AgentsFrame frame = test::busyFrame();
        frame.at = value;
        frame.machineBytes = value;
        frame.total = {std::numeric_limits<qint64>::max(), value, value};
        frame.projects[0].bytes = value;
        frame.projects[0].cpu = value;
        frame.projects[0].sessions[0].means[0].processes = std::numeric_limits<qint64>::max();
        frame.projects[0].sessions[0].means[0].ports = {std::numeric_limits<qint64>::min(), 0};
        frame.projects[0].sessions[0].means[1].ports.clear();
        frame.leftovers.processes = -4;
        frame.leftovers.kept = {std::numeric_limits<qint64>::max(), value};
        const ActivityPage page = ActivityPage::of(frame, store.store(), kActivityNow);
        EXPECT_EQ(page.projects[0].bytes, AgentsWords::bytes(value, false, "en_US"));
        EXPECT_EQ(page.projects[0].cpu, AgentsWords::cpu(value, "en_US"));
        EXPECT_EQ(page.projects[0].sessions[0].means[0].title, "vite ×9223372036854775807");
        EXPECT_EQ(page.projects[0].sessions[0].means[0].ports, QList<QString>({":-9223372036854775808", ":0"}));
        // Counts are printed as given: the session total is qint64 max, and below, -4 leftovers
        // keep the stop because items remain.
        EXPECT_EQ(page.count, "9223372036854775807 sessions · 2 projects");
        EXPECT_EQ(page.stop, "Thanks, Goodbye (-4 leftovers)");
        EXPECT_TRUE(page.read);
    }
}

} // namespace
} // namespace ombrix
