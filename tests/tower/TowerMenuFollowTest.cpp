#include "TowerMenuRig.h"

#include "design/NativeFormat.h"
#include "foundation/LocalZone.h"
#include "support/TestSupport.h"
#include "tower/TowerMenuExport.h"
#include "tower/TowerWords.h"
#include "watch/WaitingWords.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ombrix {
namespace {

using test::agentSession;
using test::agentsOf;
using test::menuNow;
using test::MenuRig;
using test::towerAgent;
using test::towerOf;
using test::waitingOf;
using test::waitingSession;

constexpr double kFollowMinute = 60'000;
constexpr double kFollowHour = 60 * kFollowMinute;

// What the exported menu shows of the last build, an entry a line, submenus indented.
QStringList exportedLines(const std::vector<ExportedMenuEntry>& entries, int depth = 0) {
    QStringList lines;
    for (const ExportedMenuEntry& entry : entries) {
        QString line = QString(depth * 2, QLatin1Char(' ')) + entry.what + QStringLiteral(" | ") + entry.text;
        if (!entry.enabled)
            line += QStringLiteral(" (off)");
        if (entry.checked)
            line += *entry.checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
        if (!entry.shortcut.isEmpty())
            line += QStringLiteral(" (") + entry.shortcut.join(QLatin1Char('+')) + QLatin1Char(')');
        lines << line;
        lines << exportedLines(entry.submenu, depth + 1);
    }
    return lines;
}

QStringList exportedLines(const TowerMenu& menu) { return exportedLines(TowerMenuExport::entries(menu)); }

// Whether an entry reads `text`, whatever its marks.
bool readsLine(const QStringList& lines, const QString& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        const QString read = line.section(QStringLiteral(" | "), 1);
        return read == text || read.startsWith(text + " (") || read.startsWith(text + " [");
    });
}

// The first moment of the day after the one `moment` is in, in the system's zone.
double followMidnight(double moment) {
    return double(LocalZone::dayOf(moment).addDays(1).startOfDay().toMSecsSinceEpoch());
}

// The fixture page with its personal account at the wall until `back`.
AccountsPageState personalBackAt(double back) {
    return MenuRig::english([back](AccountsPageState& page) {
        for (AccountView& row : page.view.rows) {
            if (row.id == u"claude-personal") {
                row.standing = "wall";
                row.binding.reset();
                row.nextReset = back;
            }
        }
    });
}

// The menu a host reads between openings is built again only when what it is made of changed, yet at every moment
// it shows what a build at that moment shows: each row below changes with the passing time alone, no reading and no
// page coming. Just before its change, a following builds nothing and the row still reads as it did; from the
// change on, it reads anew.
TEST(TowerMenuFollow, TheTimeAloneChangesARowWithNoNewReadingOrPage) {
    struct Case {
        const char* why;
        std::function<void(MenuRig&)> setUp;
        // The first moment the row reads otherwise, and what it reads then.
        double change;
        std::function<QString(MenuRig&)> after;
    };
    const auto personalAtTheWall = [](double back) {
        return [back](MenuRig& menu) { menu.rig.store->setState(personalBackAt(back)); };
    };
    const auto personalOut = [](MenuRig& menu) {
        return menu.rig.store->name(*menu.rig.store->account("claude-personal")) + " · out";
    };
    const double tomorrowNine = followMidnight(menuNow()) + 9 * kFollowHour;
    const Case cases[] = {
        {"a wait crosses its minute",
         [](MenuRig& menu) {
             menu.rig.store->setState(MenuRig::english());
             WaitingSession session = waitingSession("atlas", "question", "t-1");
             session.since = menuNow() - 90'000;
             menu.waiting = waitingOf({session});
         },
         // Minutes are counted up: 2 min up to two whole minutes, 3 min from the next millisecond.
         menuNow() - 90'000 + 2 * kFollowMinute + 1,
         [](MenuRig& menu) {
             const WaitingSession& session = menu.waiting.sessions.first();
             return WaitingWords::title(session) + " · " + WaitingWords::line(session, menu.now, false);
         }},
        {"the tower's reading grows old",
         [](MenuRig& menu) {
             menu.rig.store->setState(MenuRig::english());
             menu.tower = towerOf("soon", {towerAgent("claude", "soon", 1, menuNow() + 4 * kFollowHour)});
         },
         menuNow() + TowerFrame::freshMs + 1, [](MenuRig&) { return QStringLiteral("Claude · older reading"); }},
        {"the running sessions' reading grows old",
         [](MenuRig& menu) {
             menu.rig.store->setState(MenuRig::english());
             AgentProject project;
             project.name = "atlas";
             project.sessions = {agentSession(11, 3e8, "parser")};
             menu.agents = agentsOf({project});
         },
         menuNow() + AgentsFrame::freshMs + 1,
         [](MenuRig& menu) {
             return "Older reading · " + NativeFormat::time(menuNow(), "en_US", LocalZone::instantOf(menu.now));
         }},
        {"an account at the wall comes back", personalAtTheWall(menuNow() + 10 * kFollowMinute),
         menuNow() + 10 * kFollowMinute, personalOut},
        {"the day turns under an account back tomorrow", personalAtTheWall(tomorrowNine),
         followMidnight(menuNow()),
         [tomorrowNine](MenuRig& menu) {
             return menu.rig.store->name(*menu.rig.store->account("claude-personal")) + " · back " +
                    TowerWords::when(tomorrowNine, false, "en_US", LocalZone::instantOf(menu.now));
         }},
        {"the suggested move's glance grows old", [](MenuRig& menu) { menu.rig.store->setState(MenuRig::english()); },
         // The fixture's glance, a minute before the tests' moment.
         menuNow() - kFollowMinute + TowerFrame::freshMs, [](MenuRig&) { return QStringLiteral("Move atlas to Personal"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MenuRig followed(true);
        MenuRig fresh(true);
        c.setUp(followed);
        c.setUp(fresh);
        const auto at = [&](double moment) {
            followed.now = moment;
            fresh.now = moment;
            const bool built = followed.menu->followUnseen();
            fresh.menu->buildUnseen();
            EXPECT_EQ(exportedLines(*followed.menu), exportedLines(*fresh.menu)) << "at " << qint64(moment - menuNow()) << " ms";
            return built;
        };
        at(menuNow());
        at(c.change - 1);
        EXPECT_FALSE(at(c.change - 1)) << "built again with nothing changed";
        const QStringList before = exportedLines(*followed.menu);
        EXPECT_TRUE(at(c.change)) << "not built again as the time changed a row";
        const QString after = c.after(followed);
        EXPECT_FALSE(readsLine(before, after)) << after.toStdString() << "\n" << before.join('\n').toStdString();
        EXPECT_TRUE(readsLine(exportedLines(*followed.menu), after))
            << after.toStdString() << "\n"
            << exportedLines(*followed.menu).join('\n').toStdString();
    }
}

// A following between openings builds when anything the menu shows changed, whatever it came from, and shows then
// what a build shows; a following that comes again with nothing changed, or after a reading that only moves its
// moments on, or after the store hands over the page it already had, builds nothing.
TEST(TowerMenuFollow, WhatChangesWhatTheMenuShowsIsBuiltAndNothingElse) {
    const test::EnvironmentRestore zone("TZ", [] { LocalZone::generation(); });
    const double wall = menuNow() + 4 * kFollowHour;
    const auto reading = [wall](MenuRig& menu) {
        qputenv("TZ", "Europe/London");
        menu.rig.store->setState(personalBackAt(menuNow() + 3 * kFollowHour));
        menu.tower = towerOf("soon", {towerAgent("claude", "soon", 1, wall), towerAgent("codex", "calm")});
        WaitingSession session = waitingSession("atlas", "question", "t-1");
        session.since = menuNow() - 90'000;
        menu.waiting = waitingOf({session});
        AgentProject project;
        project.name = "atlas";
        project.sessions = {agentSession(11, 3e8, "parser")};
        menu.agents = agentsOf({project});
    };
    struct Case {
        const char* why;
        std::function<void(MenuRig&)> change;
        bool shows;
    };
    const Case cases[] = {
        {"a session begins waiting",
         [](MenuRig& menu) { menu.waiting.sessions << waitingSession("notes", "done", std::nullopt, 42); }, true},
        {"the waiting session is gone", [](MenuRig& menu) { menu.waiting.sessions.clear(); }, true},
        {"the focused kind goes out",
         [](MenuRig& menu) {
             menu.tower = towerOf("out", {towerAgent("claude", "out", 0, std::nullopt, menuNow() + 2 * kFollowHour),
                                          towerAgent("codex", "calm")});
         },
         true},
        {"a running session grows", [](MenuRig& menu) { menu.agents->projects[0].sessions[0].bytes = 9e8; }, true},
        {"the processes can no longer be read", [](MenuRig& menu) { menu.agents->read = false; }, true},
        {"the background goes off",
         [](MenuRig& menu) { menu.service = ServiceFrame{false, true, std::nullopt, false}; }, true},
        {"a new page: the account came back", [](MenuRig& menu) { menu.rig.store->setState(MenuRig::english()); },
         true},
        {"the page fails to load",
         [](MenuRig& menu) {
             menu.rig.store->setState(std::nullopt);
             menu.rig.store->setNotice(AccountsNotice(QStringLiteral("The service did not answer."), true));
         },
         true},
        {"the engine stops and its page goes",
         [](MenuRig& menu) {
             menu.rig.store->setState(std::nullopt);
             menu.rig.store->setEngineStopped(true);
         },
         true},
        {"automatic updates are switched elsewhere", [](MenuRig& menu) { menu.autoUpdates = false; }, true},
        {"the update row moves",
         [](MenuRig& menu) { menu.updates.move(UpdateRowState::offer("Update to Ombrix 9.9.9")); }, true},
        {"the zone changes", [](MenuRig&) { qputenv("TZ", "Asia/Tokyo"); }, true},
        {"a reading that moves only its moments",
         [wall](MenuRig& menu) {
             constexpr double later = 6'000; // within the minute the tests' moment is in
             menu.now += later;
             menu.tower = towerOf("soon", {towerAgent("claude", "soon", 1, wall + later), towerAgent("codex", "calm")},
                                  menuNow() + later);
             menu.waiting.at += later;
             menu.agents->at += later;
         },
         false},
        {"the store hands over the page it has",
         [](MenuRig& menu) { menu.rig.store->setState(*menu.rig.store->state()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MenuRig followed(true);
        MenuRig fresh(true);
        reading(followed);
        reading(fresh);
        followed.menu->followUnseen();
        const QStringList before = exportedLines(*followed.menu);
        c.change(followed);
        c.change(fresh);
        fresh.menu->buildUnseen();
        EXPECT_EQ(followed.menu->followUnseen(), c.shows);
        EXPECT_EQ(exportedLines(*followed.menu), exportedLines(*fresh.menu));
        EXPECT_EQ(exportedLines(*followed.menu) != before, c.shows) << before.join('\n').toStdString();
        EXPECT_FALSE(followed.menu->followUnseen()) << "built again with nothing changed";
    }
}

// An engine that reads every six seconds for half an hour, then stops, while the time runs on for an hour and a half
// and over a midnight: the menu a host reads, following at each step, shows at every step what a build at that
// moment shows, and builds only for a few of the steps (each reading moves the frames' moments and a wall four hours
// ahead, as the demonstration engine's do, which changes what the menu says once a minute).
TEST(TowerMenuFollow, AFollowingShowsWhatABuildShowsAtEveryMoment) {
    MenuRig followed(true);
    MenuRig fresh(true);
    int steps = 0;
    int builds = 0;
    QObject::connect(followed.menu.get(), &TowerMenu::builtUnseen, [&] { ++builds; });
    const auto read = [&](MenuRig& menu, double now, bool reading) {
        menu.now = now;
        if (!reading)
            return;
        menu.tower = towerOf("soon", {towerAgent("claude", "soon", 1, now + 4 * kFollowHour), towerAgent("codex", "calm")},
                             now);
        AgentProject project;
        project.name = "atlas";
        project.sessions = {agentSession(11, 3e8, "parser"), agentSession(12, 5e8)};
        menu.agents = agentsOf({project}, now);
        menu.waiting.at = now;
    };
    const auto step = [&](double now, bool reading) {
        read(followed, now, reading);
        read(fresh, now, reading);
        followed.menu->followUnseen();
        fresh.menu->buildUnseen();
        ++steps;
        EXPECT_EQ(exportedLines(*followed.menu), exportedLines(*fresh.menu)) << "at " << qint64(now - menuNow()) << " ms";
    };
    for (MenuRig* menu : {&followed, &fresh}) {
        menu->rig.store->setState(MenuRig::english([](AccountsPageState& page) {
            for (AccountView& row : page.view.rows)
                if (row.id == u"claude-personal")
                    row.nextReset = menuNow() + 47 * kFollowMinute;
        }));
        WaitingSession first = waitingSession("atlas", "question", "t-1");
        first.since = menuNow() - 90'000;
        WaitingSession second = waitingSession("notes", "done", std::nullopt, 42);
        second.since = menuNow() - 150'000;
        menu->waiting = waitingOf({first, second});
    }

    constexpr double kStep = 6'000;
    for (double now = menuNow(); now < menuNow() + 90 * kFollowMinute && !testing::Test::HasFailure(); now += kStep)
        step(now, now < menuNow() + 30 * kFollowMinute);
    const double midnight = followMidnight(menuNow());
    for (double now = midnight - 5 * kFollowMinute; now < midnight + 5 * kFollowMinute && !testing::Test::HasFailure();
         now += kStep)
        step(now, false);
    // Each minute the waits and the wall read a minute more: two builds in ten steps, one once the readings stop.
    EXPECT_LT(builds, steps / 4) << builds << " builds in " << steps << " steps";
}

} // namespace
} // namespace ombrix
