#include "accounts/service/AccountsStore.h"
#include "platform/ExportedMenu.h"
#include "tower/TowerMenu.h"
#include "tower/TowerMenuExport.h"
#include "tower/ui/TowerMenuView.h"

#include <QApplication>

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace ombrix {
namespace {

// Row widths are measured with the system font, which needs the application object before any benchmark runs. It is
// a widget application: the one binary also holds the accounts window's benchmark, which builds widgets.
[[maybe_unused]] const bool kApplication = (bench::ensureApplication(), true);

// The fixture page with its rows repeated under fresh ids up to `accounts` listed rows.
AccountsPageState pageOf(int accounts) {
    std::ifstream file(OMBRIX_TEST_FIXTURES "/page-state.json");
    std::stringstream text;
    text << file.rdbuf();
    auto page = codec::decode<AccountsPageState>(text.str());
    if (!page)
        return {};
    const QList<AccountView> rows = page->view.rows;
    page->view.rows.clear();
    for (int i = 0; page->view.rows.size() < accounts; ++i) {
        for (AccountView row : rows) {
            if (page->view.rows.size() == accounts)
                break;
            row.id += QStringLiteral("-%1").arg(i);
            row.duplicateOf.reset();
            page->view.rows << row;
        }
    }
    page->view.offerByKind.reset();
    page->view.at = 1765700000000.0;
    return *page;
}

WaitingFrame waitingOf(int sessions) {
    WaitingFrame frame;
    frame.at = 1765700000000.0;
    frame.daemon = true;
    for (int i = 0; i < sessions; ++i) {
        WaitingSession s;
        s.id = s.session = QStringLiteral("s%1").arg(i);
        s.label = QStringLiteral("Claude");
        s.where = QStringLiteral("project-%1").arg(i);
        s.reason = i % 3 == 0 ? QStringLiteral("done") : QStringLiteral("question");
        s.summary = QStringLiteral("Wants an answer");
        s.since = frame.at - 90'000;
        s.target = QStringLiteral("t%1").arg(i);
        frame.sessions << s;
    }
    return frame;
}

AgentsFrame agentsOf(int sessions) {
    AgentsFrame frame;
    frame.at = 1765700000000.0;
    frame.read = true;
    frame.machineBytes = 32e9;
    for (int p = 0; p < 10; ++p) {
        AgentProject project;
        project.name = QStringLiteral("project-%1").arg(p);
        for (int i = p; i < sessions; i += 10) {
            AgentSession session;
            session.pid = 1000 + i;
            session.label = QStringLiteral("Claude");
            session.state = QStringLiteral("working");
            session.bytes = 1e8 + (i * 7919 % 97) * 1e6;
            project.sessions << session;
        }
        frame.projects << project;
    }
    return frame;
}

// One opening of the tower menu: the whole model built from the frames and the page.
void BM_BuildTowerMenu(benchmark::State& state) {
    AccountsStore store(AccountsClock::system(), [](Chime::Sound) {});
    store.setState(pageOf(int(state.range(0))));
    const WaitingFrame waiting = waitingOf(int(state.range(1)));
    const AgentsFrame agents = agentsOf(int(state.range(2)));
    TowerMenu::Frames frames;
    frames.waiting = [&] { return waiting; };
    frames.agents = [&] { return agents; };
    TowerMenu::Environment environment;
    environment.now = [] { return 1765700000000.0 + 60'000; };
    TowerMenu menu(&store, frames, {}, nullptr, environment);
    for (auto _ : state) {
        menu.aboutToOpen();
        menu.closed();
        benchmark::DoNotOptimize(menu.items().size());
    }
    state.counters["entries"] = double(menu.items().size());
}
BENCHMARK(BM_BuildTowerMenu)->Args({200, 10, 50})->Args({12, 1, 3})->Unit(benchmark::kMillisecond);

// One following of the exported menu between openings, as a host on the bus has it after an engine reading: each
// reading moves the frames' moments on, and the tower's forecast wall with them (four hours ahead of each reading,
// as an engine that forecasts afresh tells it); the entries are made anew for the copies when what they are made of
// changed, turned into the exported entries and handed to the exported menu. With `seconds` 0 the reading changes
// nothing the menu says; otherwise the clock moves on that much each time, which changes the waiting sessions'
// "for N min" and the wall's minute. `view` 1 has the closed tower menu built and drawn by its own view at every
// reading, as every following did before it built for the copies alone.
void BM_FollowExportedMenu(benchmark::State& state) {
    AccountsStore store(AccountsClock::system(), [](Chime::Sound) {});
    store.setState(pageOf(int(state.range(0))));
    WaitingFrame waiting = waitingOf(10);
    AgentsFrame agents = agentsOf(50);
    double now = 1765700000000.0 + 60'000;
    const auto tower = [&] {
        // The fixture page's first kind.
        TowerAgent agent{QStringLiteral("claude"), QStringLiteral("Claude"), QStringLiteral("soon"),
                         now + 4 * 3'600'000.0, std::nullopt, 2, 1, 2};
        return TowerFrame{now, QStringLiteral("soon"), agent.kind, now + 4 * 3'600'000.0, {agent}};
    };
    TowerMenu::Frames frames;
    frames.tower = [&] { return std::optional<TowerFrame>(tower()); };
    frames.waiting = [&] { return waiting; };
    frames.agents = [&] { return agents; };
    TowerMenu::Environment environment;
    environment.now = [&] { return now; };
    TowerMenu menu(&store, frames, {}, nullptr, environment);
    std::optional<TowerMenuView> view;
    if (state.range(2))
        view.emplace(&menu);
    ExportedMenu exported;
    menu.build();
    exported.setEntries(TowerMenuExport::entries(menu));
    qint64 builds = 0;
    for (auto _ : state) {
        now += double(state.range(1)) * 1000;
        waiting.at = now;
        agents.at = now;
        if (view)
            menu.build();
        else if (!menu.followUnseen())
            continue;
        ++builds;
        exported.setEntries(TowerMenuExport::entries(menu));
    }
    state.counters["revisions"] = double(exported.revision());
    // The share of the followings that built.
    state.counters["builds"] = benchmark::Counter(double(builds), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FollowExportedMenu)
    ->ArgNames({"accounts", "seconds", "view"})
    ->Args({12, 0, 0})
    ->Args({200, 0, 0})
    ->Args({200, 1, 0})
    ->Args({200, 60, 0})
    ->Args({12, 0, 1})
    ->Args({200, 0, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ombrix
