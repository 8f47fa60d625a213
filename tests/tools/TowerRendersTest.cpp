/*
 * Tests TowerRenders, which draws the tower menu, the activity window and their variants into
 * pictures. Here its draw procedure is replaced by FakeDraw, which records each view it receives
 * together with the store's state and the menu version at that moment. From those records the
 * tests check which files are drawn and in what order, the sizes passed, that the store's page and
 * TowerMenu::version() are put back on success and on failure, how the wall's return time is
 * chosen, and the sample frames the renders build. One last test runs the real procedure and
 * checks the written pictures against the heights printed on stdout.
 */
#include "tower/TowerMenuRig.h"

#include "foundation/NativeFlowError.h"
#include "platform/Bundle.h"
#include "tools/ui/TowerRenders.h"
#include "tools/ui/TowerSketch.h"
#include "watch/ui/ActivityView.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::agentSession;
using test::agentsOf;
using test::menuNow;
using test::StoreRig;
using test::waitingOf;
using test::waitingSession;

// One hour in the units of menuNow(), used to space the reset times in the wall cases.
constexpr double kHour = 3'600'000;

// One call of the render procedure as the renders made it.
struct Drawn {
    QString file;
    double height = 0;
    double width = 0;
    bool dark = false;
    QString kind{}; // "sketch", "scrolling" or "full"
    // The laid-out panel height for a sketch; it stays 0 for every other view.
    double panel = 0;
    // The store state and menu version at draw time, which show what render had swapped in for
    // this picture.
    std::optional<AccountsPageState> state{};
    std::optional<QString> version{};
};

// Stands in for the render procedure: notes each call, and fails at the file named `failAt`.
struct FakeDraw {
    QList<Drawn> drawn;
    QString failAt;
    AccountsStore* store = nullptr;

    // The lambda takes ownership of the view and drops it on return. It records the call before
    // throwing, so the failing file still appears in drawn.
    TowerRenders::Draw draw() {
        return [this](std::unique_ptr<QWidget> view, double height, bool dark, const QString& file, double width) {
            Drawn made{QFileInfo(file).fileName(), height, width, dark};
            // qobject_cast sorts the view: a sketch records its panel height, and an activity view
            // is "scrolling" when it has a scroll area and "full" otherwise.
            if (auto* sketch = qobject_cast<TowerSketch*>(view.get())) {
                made.kind = "sketch";
                made.panel = sketch->layout().panel.height();
            } else if (auto* activity = qobject_cast<ActivityView*>(view.get())) {
                made.kind = activity->scrollArea() ? "scrolling" : "full";
            }
            // store must be set before the draw runs, because it is dereferenced here.
            made.state = store->state();
            made.version = TowerMenu::version();
            drawn << made;
            if (made.file == failAt)
                throw NativeFlowError(QStringLiteral("Could not write %1").arg(file));
        };
    }
    QStringList files() const {
        QStringList names;
        for (const Drawn& d : drawn)
            names << d.file;
        return names;
    }
};

// The fixture page with only its locale replaced.
AccountsPageState page(const QString& locale = "en_US") {
    return test::fixturePage([&](AccountsPageState& state) { state.locale = locale; });
}

// A machine with one project of two sessions and one waiting session asking permission.
TowerRenders::Machine machine() {
    AgentProject project;
    project.cwd = "/home/ana/atlas";
    project.name = "atlas";
    project.sessions = {agentSession(101, 420e6, "fix the parser"), agentSession(102, 180e6, "write the notes")};
    project.bytes = 600e6;
    return {agentsOf({project}), waitingOf({waitingSession("m1", "permission", "claude/m1")})};
}

// Keeps the menu's version as the test found it.
struct VersionKept {
    std::optional<QString> before = TowerMenu::version();
    ~VersionKept() { TowerMenu::version() = before; }
};

// Which files are drawn depends on whether a machine is given and whether the home-exhausted
// variant is present; the agent-busy variant by itself adds no file.
TEST(TowerRenders, WritesTheRendersThatTheInputsAllowInOrder) {
    struct Case {
        const char* name;
        bool machine;
        bool exhausted;
        QStringList files;
    };
    // The three base menus always come first; menu-many and the two activity pictures need a
    // machine; menu-wall needs home-exhausted and is drawn last.
    const Case cases[] = {
        {"neither machine nor variant",
         false,
         false,
         {"menu-calm-light.png", "menu-waiting-light.png", "menu-service-off-light.png"}},
        {"the variant alone",
         false,
         true,
         {"menu-calm-light.png", "menu-waiting-light.png", "menu-service-off-light.png", "menu-wall-light.png"}},
        {"machine and variant",
         true,
         true,
         {"menu-calm-light.png", "menu-waiting-light.png", "menu-service-off-light.png", "menu-many-light.png",
          "activity-light.png", "activity-all-light.png", "menu-wall-light.png"}},
    };
    VersionKept kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRig rig;
        rig.store->setState(page());
        FakeDraw fake;
        fake.store = rig.store.get();
        TowerRenders::Variants variants{{"agent-busy", page()}};
        if (c.exhausted)
            variants.append({"home-exhausted", page()});
        testing::internal::CaptureStdout();
        // No machine is passed unless the case asks for one; dark is off and the suffix is
        // "-light.png".
        TowerRenders::render(*rig.store, variants, std::nullopt, c.machine ? std::optional(machine()) : std::nullopt,
                             false, "-light.png", "/tmp/out", fake.draw());
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        EXPECT_EQ(fake.files(), c.files);

        // One line per menu, after its drawing: its non-separator entries and its panel's height.
        QStringList lines;
        for (const Drawn& d : fake.drawn) {
            EXPECT_FALSE(d.dark);
            // Only sketches print a tower line; the activity views print nothing.
            if (d.kind != "sketch")
                continue;
            EXPECT_EQ(d.width, 420);
            // A sketch is drawn 420 wide and 32 taller than its panel, so a 300-point panel is
            // drawn at 332.
            EXPECT_EQ(d.height, d.panel + 32) << d.file.toStdString();
            lines << QStringLiteral("tower %1 lines=").arg(d.file);
        }
        const QStringList printed = out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(printed.size(), lines.size());
        for (int i = 0; i < printed.size(); ++i) {
            EXPECT_TRUE(printed[i].startsWith(lines[i])) << printed[i].toStdString();
            const qsizetype at = printed[i].indexOf(" height=");
            ASSERT_GT(at, 0);
            // The text after the 8-character " height=" marker.
            const QString height = printed[i].mid(at + 8);
            // The printed height plus 32 must equal the height handed to the draw for the file
            // named by the line's second word.
            EXPECT_EQ(height.toDouble() + 32, fake.drawn[int(fake.files().indexOf(printed[i].split(' ')[1]))].height);
            // The lines count shows more than five entries in every menu.
            EXPECT_GT(printed[i].section("lines=", 1).section(' ', 0, 0).toInt(), 5);
        }
    }
}

TEST(TowerRenders, DrawsTheActivityWindowScrollingAndAtFullLength) {
    StoreRig rig;
    rig.store->setState(page());
    FakeDraw fake;
    fake.store = rig.store.get();
    testing::internal::CaptureStdout();
    // No variants, a machine, dark: three base menus, menu-many, then the two activity views, six
    // drawings in all.
    TowerRenders::render(*rig.store, {}, std::nullopt, machine(), true, "-dark.png", "/tmp/out", fake.draw());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(fake.drawn.size(), 6);
    const Drawn& scrolling = fake.drawn[4];
    EXPECT_EQ(scrolling.kind, "scrolling");
    // The scrolling view is drawn at ActivityView::size; the full view is 540 wide, and its height
    // follows its content.
    EXPECT_EQ(QSizeF(scrolling.width, scrolling.height), QSizeF(ActivityView::size));
    const Drawn& full = fake.drawn[5];
    EXPECT_EQ(full.kind, "full");
    EXPECT_EQ(full.width, 540);
    // Every project and the foot fit: taller than the head and the two sessions alone.
    EXPECT_GT(full.height, 200);
    EXPECT_TRUE(full.dark);
}

TEST(TowerRenders, GivesBackThePageAndTheVersionOnEveryPath) {
    const AccountsPageState before = page();
    AccountsPageState exhausted = page();
    exhausted.locale = "fr_FR";
    struct Case {
        const char* name;
        QString failAt;
        std::optional<QString> version;
        QStringList files;
    };
    // The running bundle's version, which the drawings see whenever the menu's version is unset.
    const std::optional<QString> bundled = Bundle::running().shortVersion();
    ASSERT_TRUE(bundled.has_value());
    // Drawing stops at failAt, but a failure at the wall still happens after every earlier file
    // has been drawn.
    const Case cases[] = {
        {"success, no version known",
         "",
         std::nullopt,
         {"menu-calm.png", "menu-waiting.png", "menu-service-off.png", "menu-wall.png"}},
        {"success, version known",
         "",
         "7.7.7",
         {"menu-calm.png", "menu-waiting.png", "menu-service-off.png", "menu-wall.png"}},
        {"failure before the wall", "menu-waiting.png", std::nullopt, {"menu-calm.png", "menu-waiting.png"}},
        {"failure at the wall",
         "menu-wall.png",
         "7.7.7",
         {"menu-calm.png", "menu-waiting.png", "menu-service-off.png", "menu-wall.png"}},
    };
    VersionKept kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRig rig;
        rig.store->setState(before);
        // Set per case; kept restores the value found before the test.
        TowerMenu::version() = c.version;
        FakeDraw fake;
        fake.store = rig.store.get();
        fake.failAt = c.failAt;
        testing::internal::CaptureStdout();
        const auto run = [&] {
            TowerRenders::render(*rig.store, {{"home-exhausted", exhausted}}, std::nullopt, std::nullopt, false, ".png",
                                 "/tmp/out", fake.draw());
        };
        if (c.failAt.isEmpty())
            EXPECT_NO_THROW(run());
        else
            EXPECT_THROW(run(), NativeFlowError);
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        EXPECT_EQ(fake.files(), c.files);
        // The failing drawing prints no line; the earlier ones did.
        EXPECT_EQ(out.count("tower "), c.failAt.isEmpty() ? c.files.size() : c.files.size() - 1);

        for (const Drawn& d : fake.drawn) {
            // While drawing, the version is the case's own, or the bundled one when the case has
            // none.
            EXPECT_EQ(d.version, c.version ? c.version : bundled) << d.file.toStdString();
            // Only the wall is drawn with the exhausted page, the fr_FR one; every other picture
            // sees the store's own page.
            EXPECT_EQ(d.state, d.file == "menu-wall.png" ? exhausted : before) << d.file.toStdString();
        }
        EXPECT_EQ(rig.store->state(), std::optional(before));
        EXPECT_EQ(TowerMenu::version(), c.version);
    }
}

// Rows of kind "claude" with the given bound-window reset and next reset.
AccountsPageState withReturns(const QList<std::pair<std::optional<double>, std::optional<double>>>& returns) {
    // Each pair gives a row's bound 5h reset and its next reset, for rows c1, c2 and so on in
    // order.
    return test::fixturePage([&](AccountsPageState& state) {
        QList<AccountView> rows;
        int n = 0;
        for (const auto& [window, next] : returns) {
            AccountView row;
            row.id = QStringLiteral("c%1").arg(++n);
            row.kind = "claude";
            row.label = row.id;
            AccountCounterView counter;
            counter.id = "main";
            AccountWindowView bound;
            bound.name = "5h";
            bound.resetsAt = window;
            counter.windows = {bound};
            row.counters = {counter};
            // The binding names the main counter's 5h window, which makes that window's resetsAt
            // the row's bound reset.
            row.binding = AccountBindingView{"main", "5h"};
            row.nextReset = next;
            rows << row;
        }
        // A row of the other kind, with a reset 600'000 after now. The case with no rows of the
        // first kind still expects two hours, so this row never sets the time.
        AccountView other;
        other.id = "x1";
        other.kind = "codex";
        other.label = "x1";
        other.nextReset = menuNow() + 600'000;
        rows << other;
        state.view.rows = rows;
        state.view.offerByKind.reset(); // the rows in their own order
    });
}

// back() picks the earliest time still to come across the rows of the first kind. A row's time is
// its bound reset when it has one, else its next reset, and with none left it falls back to two
// hours on.
TEST(TowerRenders, WallReturnsAtTheEarliestResetToCome) {
    const double now = menuNow();
    struct Case {
        const char* name;
        QList<std::pair<std::optional<double>, std::optional<double>>> returns;
        double back;
    };
    // Tracing the past-bound case: the bound reset is now - kHour, which is not after now, and it
    // still stands as the row's time, so its next reset is ignored and back is now + 2 * kHour.
    const Case cases[] = {
        {"the bound window's reset wins over the next reset", {{now + kHour, now + 600'000}}, now + kHour},
        {"the next reset without a bound reset", {{std::nullopt, now + 3 * kHour}}, now + 3 * kHour},
        {"the earliest of the rows",
         {{now + 5 * kHour, {}}, {{}, now + 4 * kHour}, {now + 6 * kHour, {}}},
         now + 4 * kHour},
        {"times not after now left out", {{now, {}}, {{}, now + 9 * kHour}}, now + 9 * kHour},
        {"a past bound reset is the row's time, not its next reset", {{now - kHour, now + 9 * kHour}}, now + 2 * kHour},
        {"nothing to come: two hours on", {{now - 1, now - 1}, {{}, {}}}, now + 2 * kHour},
        {"no claude rows: two hours on", {}, now + 2 * kHour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRig rig;
        rig.store->setState(withReturns(c.returns));
        EXPECT_EQ(TowerRenders::back(*rig.store, now), c.back);
        // The wall frame uses the back time as its clock and as the first agent's backAt.
        const TowerFrame wall = TowerRenders::tower(TowerRenders::Tone::wall, now, c.back);
        EXPECT_EQ(wall.clock, c.back);
        EXPECT_EQ(wall.agents.value(0).backAt, c.back);
    }
}

TEST(TowerRenders, SampleSituations) {
    const double now = menuNow();
    struct Agent {
        QString kind, label, tone;
        std::optional<double> wallAt, backAt;
        qint64 free, running;
    };
    struct Case {
        TowerRenders::Tone tone;
        QString frameTone;
        std::optional<double> clock;
        QList<Agent> agents;
    };
    // The wall tone is named "out" in the frame. Calm has no clock, soon's clock is now +
    // 5'400'000, and the wall takes the back argument as its clock.
    const Case cases[] = {
        {TowerRenders::Tone::calm,
         "calm",
         std::nullopt,
         {{"claude", "Claude", "calm", now + 39'600'000, {}, 1, 2}, {"codex", "Codex", "calm", {}, {}, 1, 1}}},
        {TowerRenders::Tone::soon,
         "soon",
         now + 5'400'000,
         {{"claude", "Claude", "soon", now + 5'400'000, {}, 1, 3}, {"codex", "Codex", "calm", {}, {}, 1, 1}}},
        {TowerRenders::Tone::wall,
         "out",
         now + 42,
         {{"claude", "Claude", "out", {}, now + 42, 0, 1}, {"codex", "Codex", "calm", {}, {}, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameTone.toStdString());
        // now + 42 is passed as back, so only the wall case shows it, as its clock and its agent's
        // backAt.
        const TowerFrame frame = TowerRenders::tower(c.tone, now, now + 42);
        EXPECT_EQ(frame.at, now);
        EXPECT_EQ(frame.tone, c.frameTone);
        EXPECT_EQ(frame.focus, "claude");
        EXPECT_EQ(frame.clock, c.clock);
        ASSERT_EQ(frame.agents.size(), c.agents.size());
        for (int i = 0; i < c.agents.size(); ++i) {
            const Agent& a = c.agents[i];
            EXPECT_EQ(frame.agents[i], (TowerAgent{a.kind, a.label, a.tone, a.wallAt, a.backAt, 2, a.free, a.running}));
        }
    }

    // The waiting frame is built from the store, and its question summary follows the page's
    // locale.
    for (const bool french : {false, true}) {
        StoreRig rig;
        rig.store->setState(page(french ? "fr_FR" : "en_US"));
        const WaitingFrame frame = TowerRenders::waiting(now, *rig.store);
        EXPECT_EQ(frame.at, now);
        EXPECT_TRUE(frame.daemon);
        EXPECT_EQ(frame.registry, true);
        EXPECT_EQ(frame.alertMinutes, std::nullopt);
        ASSERT_EQ(frame.sessions.size(), 3);
        const WaitingSession& asked = frame.sessions[1];
        EXPECT_EQ(asked.summary,
                  french ? "Quel environnement reçoit la release ?" : "Which environment gets the release?");
        EXPECT_EQ(asked.target, "codex/w2");
        EXPECT_EQ(asked.since, now - 60'000);
        // The sessions are set 240'000, 60'000 and 720'000 before now, in that order.
        EXPECT_EQ(frame.sessions[0].since, now - 240'000);
        const WaitingSession& done = frame.sessions[2];
        // The finished session has a pid and no target or summary.
        EXPECT_EQ(done.session, "s-w3");
        EXPECT_EQ(done.target, std::nullopt);
        EXPECT_EQ(done.pid, 4242);
        EXPECT_EQ(done.summary, "");
        EXPECT_EQ(done.since, now - 720'000);
    }
    EXPECT_EQ(TowerRenders::serviceOff(), (ServiceFrame{false, true, QStringLiteral("later"), false}));
}

// The one run through the real render procedure: the pictures are twice the sketch, 32 points taller than the
// printed height.
TEST(TowerRenders, RealRenderWritesThePictures) {
    VersionKept kept;
    StoreRig rig;
    rig.store->setState(page());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    testing::internal::CaptureStdout();
    // No draw argument is given, so the real render procedure writes into the temporary folder.
    TowerRenders::render(*rig.store, {}, std::nullopt, std::nullopt, false, "-light.png", folder.path());
    const QStringList out =
        QString::fromStdString(testing::internal::GetCapturedStdout()).split('\n', Qt::SkipEmptyParts);
    // Each of the three base menus prints a render line and then a tower line, six lines in all.
    ASSERT_EQ(out.size(), 6);
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringList{"menu-calm", "menu-waiting", "menu-service-off"}[i] + "-light.png";
        EXPECT_TRUE(out[2 * i].startsWith("render " + name + " frame=")) << out[2 * i].toStdString();
        ASSERT_TRUE(out[2 * i + 1].startsWith("tower " + name + " lines=")) << out[2 * i + 1].toStdString();
        const int height = out[2 * i + 1].section("height=", 1).toInt();
        const QImage image(QDir(folder.path()).filePath(name));
        // 840 is twice the 420 width; for example, a printed height of 300 gives 2 * (300 + 32) =
        // 664 pixels.
        EXPECT_EQ(image.size(), QSize(840, 2 * (height + 32))) << name.toStdString();
        image.save(test::outputPath("tower-" + name));
    }
}

} // namespace
} // namespace ombrix
