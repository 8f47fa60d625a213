#include "app/BrainProcess.h"
#include "app/ui/DesktopServices.h"
#include "app/ui/TallyportDelegate.h"
#include "foundation/LocalZone.h"
#include "platform/FileWatch.h"
#include "platform/ui/StatusItem.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

#include "BenchApplication.h"
#include "BenchPanel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

namespace ombrix {
namespace {

// A memory figure of this process from /proc/self/status ("VmRSS:" now, "VmHWM:" the most so far), in MiB.
double residentMiB(const QByteArray& field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// The on-CPU time of this process so far, every thread of it, in seconds. The engine is another process: its time
// is not counted, so the figure holds on a machine that other work keeps busy.
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The whole program as it runs in the tray, offscreen: the application's own desktop services and status item,
// the delegate with its menu and popover, and an engine that writes `count` tower frames of about 300 bytes as fast
// as its pipe takes them (the fake engine's `mode`). Every frame goes through the host, the decoder and the
// delegate's tower handler, which redraws the glyph. The status item looks for its panel on a bus of the
// benchmark's own (`BenchPanel`): with no host there it stands in Qt's tray icon; with the reading host it is on the
// bus with its exported menu, and the host reads what the item tells it changed. The single-instance bus, the update
// checks and the chimes are left out: none of them runs per frame, and each would reach outside the process. The
// rate is frames handled per second of wall time, from the start of the engine to its last frame; `cpu_us_per_frame`
// is the program's own time on the processors for each frame, and `frames_per_cpu_s` the rate it makes (both read
// the fastest iteration, the one least disturbed by the rest of the machine); `others_cpu_us_per_frame` is what the
// bus daemon and the host spent in that iteration, and `host_<signal>` how often the host heard each signal in a run.
void programFrames(benchmark::State& state, const char* mode, bench::BenchPanel::Host host) {
    bench::ensureApplication();
    bench::BenchPanel panel(host);
    if (!panel.failure().isEmpty()) {
        state.SkipWithError(panel.failure().toStdString().c_str());
        return;
    }
    const qint64 count = state.range(0);
    QTemporaryDir directory;
    const QDir root(directory.path());
    root.mkpath("engine/web");
    QFile(root.filePath("engine/index.mjs")).open(QIODevice::WriteOnly);
    const QString fixtures = QStringLiteral(OMBRIX_TEST_FIXTURES);

    // The zone watch the program's launch makes, once for the binary as the program makes it once for its run.
    [[maybe_unused]] static FileWatch* const zone =
        FileWatch::follow(QStringLiteral("/etc/localtime"), &LocalZone::changed);
    DesktopServices services;
    TallyportDelegate::Desktop desktop = services.desktop();
    desktop.item = std::make_unique<StatusItem>(&services.appearance(), nullptr, StatusItem::Desktop{panel.connect()});
    desktop.bus.reset();
    desktop.updates.reset();
    desktop.oldCopies = nullptr;
    desktop.play = [](Chime::Sound) {};
    desktop.exit = [](int) {};
    desktop.brain.environment = {
        {"HOME", root.filePath("home")},
        {"PATH", "/usr/bin:/bin"},
        {"SHELL", fixtures + "/brain/quiet-shell"},
        {"TALLYPORT_NODE", fixtures + "/brain/fake-node"},
        {"TALLYPORT_BRAIN_DIR", root.filePath("engine")},
        {"FAKE_BRAIN", mode},
        {"FAKE_COUNT", QString::number(count)},
    };
    desktop.brain.resourceDirectory = std::nullopt;
    TallyportDelegate delegate(std::move(desktop));

    qint64 frames = 0;
    QEventLoop loop;
    const auto flood = [&] {
        if (frames < count)
            loop.exec();
    };
    // Launch starts the first engine; its flood warms every cache the later runs find filled.
    delegate.applicationDidFinishLaunching();
    BrainProcess& brain = delegate.brain();
    brain.onTower = [&, handle = brain.onTower](const TowerFrame& frame) {
        handle(frame);
        if (++frames == count)
            loop.quit();
    };
    flood();
    // Stopping between runs is not an engine death: nothing is revived.
    brain.onExit = {};
    QCoro::waitFor(brain.stop());

    const double resident = residentMiB("VmRSS:");
    const double peak = residentMiB("VmHWM:");
    double fastestCpu = 0;
    double fastestOthers = 0;
    for (auto _ : state) {
        frames = 0;
        const auto began = std::chrono::steady_clock::now();
        const double cpuBefore = processCpuSeconds();
        const double othersBefore = panel.othersCpuSeconds();
        if (const auto failure = QCoro::waitFor(brain.start())) {
            state.SkipWithError(failure->message.toStdString().c_str());
            break;
        }
        flood();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        const double cpu = processCpuSeconds() - cpuBefore;
        if (fastestCpu == 0 || cpu < fastestCpu) {
            fastestCpu = cpu;
            fastestOthers = panel.othersCpuSeconds() - othersBefore;
        }
        QCoro::waitFor(brain.stop());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel("frames");
    state.counters["rss_growth_MiB"] = residentMiB("VmRSS:") - resident;
    state.counters["peak_growth_MiB"] = residentMiB("VmHWM:") - peak;
    if (fastestCpu > 0) {
        state.counters["cpu_us_per_frame"] = fastestCpu * 1e6 / double(count);
        state.counters["frames_per_cpu_s"] = double(count) / fastestCpu;
        state.counters["others_cpu_us_per_frame"] = fastestOthers * 1e6 / double(count);
    }
    // The warm-up run counts too.
    const double runs = double(state.iterations() + 1);
    const QMap<QString, int> heard = panel.endHost();
    for (auto figure = heard.cbegin(); figure != heard.cend(); ++figure)
        state.counters["host_" + figure.key().toStdString()] = figure.value() / runs;
}

// Frames that leave the glyph as it was: the same tone, clock and agents again and again.
void BM_ProgramTowerFrames(benchmark::State& state) { programFrames(state, "towers", bench::BenchPanel::Host::none); }
BENCHMARK(BM_ProgramTowerFrames)->Arg(200'000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Frames that change the glyph every time: near the wall with a clock, then calm, then near the wall again, as an
// engine whose reading hesitates at a threshold sends them. Each frame draws the other icon and words the tooltip.
void BM_ProgramChangingGlyphFrames(benchmark::State& state) {
    programFrames(state, "changing-towers", bench::BenchPanel::Host::none);
}
BENCHMARK(BM_ProgramChangingGlyphFrames)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same frames with a panel that shows the item on the bus and reads what it is told changed: the icon, the
// tooltip and the exported menu.
void BM_ProgramChangingGlyphFramesHosted(benchmark::State& state) {
    programFrames(state, "changing-towers", bench::BenchPanel::Host::reading);
}
BENCHMARK(BM_ProgramChangingGlyphFramesHosted)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ombrix
