/*
 * Times ActivityPage::of building the activity page from a synthetic agents frame and a store that
 * holds a minimal page state. frameOf builds the frame: projects with a given number of sessions,
 * with varied names, states, parent links and means, plus leftover processes and a goodbye record.
 * BM_ActivityPage runs it for 50 projects of 10 sessions each, once in English and once in French
 * with emails hidden.
 */
#include "accounts/service/AccountsStore.h"
#include "watch/ActivityPage.h"

#include <benchmark/benchmark.h>

namespace ombrix {
namespace {

// The activity window rebuilds its page from every agents frame while it is open (every few seconds), and once
// more on each change of the store: a large reading should stay well under a couple of milliseconds.

constexpr double kMiB = 1'048'576;
// A fixed time in milliseconds since the epoch, so every run sees the same ages. The frame is read
// 4 s before it and the goodbye is 60 s before it.
constexpr double kNow = 1'765'700'000'000.0;

AgentsFrame frameOf(int projects, int sessionsPerProject) {
    AgentsFrame frame;
    frame.at = kNow - 4000;
    frame.read = true;
    frame.machineBytes = 32 * 1024 * kMiB;
    // The session total is the product of the arguments. For example, 50 × 10 gives 500.
    frame.total = {projects * sessionsPerProject, 12 * 1024 * kMiB, 180};
    int pid = 1000;
    for (int p = 0; p < projects; ++p) {
        AgentProject project;
        project.cwd = QStringLiteral("/home/user/work/project-%1").arg(p);
        project.name = QStringLiteral("project-%1").arg(p);
        project.bytes = (200 + p) * kMiB;
        project.cpu = 3.5 * p;
        for (int s = 0; s < sessionsPerProject; ++s) {
            AgentSession session;
            // pid counts up across all projects from 1001, so no two sessions share one.
            session.pid = ++pid;
            session.cli = QStringLiteral("claude");
            session.label = QStringLiteral("claude");
            // Half of the sessions have a name, and every third one is working.
            if (s % 2 == 0)
                session.name = QStringLiteral("task number %1 with a rather long name").arg(s);
            session.account = QStringLiteral("someone%1@example.org").arg(s);
            session.state = s % 3 == 0 ? QStringLiteral("working") : QStringLiteral("prompt");
            session.bytes = (100 + s) * kMiB;
            session.cpu = s * 0.7;
            session.processes = 3;
            // For s = 1, 5, 9…, the session points to the pid of the session just before it in the
            // same project. The mod-4 rule means s is never 0 here.
            if (s % 4 == 1)
                session.under = pid - 1;
            session.means = {AgentMeans{QStringLiteral("node"), s % 5 == 0, 2, 80 * kMiB, 1.5, {3000 + s, 9229}}};
            project.sessions << session;
        }
        frame.projects << project;
    }
    frame.leftovers.processes = 6;
    frame.leftovers.bytes = 400 * kMiB;
    for (int i = 0; i < 6; ++i)
        frame.leftovers.items << AgentsFrame::Leftovers::Item{QStringLiteral("vite"),          1, 60 * kMiB, 0, {5173},
                                                              QStringLiteral("gone-%1").arg(i)};
    frame.leftovers.kept = {2, 90 * kMiB};
    frame.goodbye =
        AgentsFrame::Goodbye{kNow - 60000, 3, 120 * kMiB, {{QStringLiteral("node"), QStringLiteral("kept")}}};
    return frame;
}

void BM_ActivityPage(benchmark::State& state) {
    AccountsStore store;
    AccountsPageState page;
    page.locale = state.range(1) ? QStringLiteral("fr_FR") : QStringLiteral("en_US");
    page.emailsHidden = state.range(1) != 0;
    store.setState(page);
    // The frame is built once, outside the timed loop, so only the page building is measured.
    const std::optional<AgentsFrame> frame = frameOf(int(state.range(0)), 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(ActivityPage::of(frame, store, kNow));
}
// 50 projects of 10 sessions each, in English and in French with addresses masked.
BENCHMARK(BM_ActivityPage)->Args({50, 0})->Args({50, 1})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ombrix
