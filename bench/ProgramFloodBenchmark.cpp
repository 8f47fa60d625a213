#include "app/BrainProcess.h"
#include "app/ui/DesktopServices.h"
#include "app/ui/TallyportDelegate.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <chrono>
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

// The whole program as it runs in the tray, offscreen: the application's own desktop services and status item,
// the delegate with its menu and popover, and an engine that writes `count` tower frames of about 300 bytes as fast
// as its pipe takes them. Every frame goes through the host, the decoder and the delegate's tower handler, which
// redraws the glyph. The single-instance bus, the update checks and the chimes are left out: none of them runs per
// frame, and each would reach outside the process. The rate is frames handled per second of wall time, from the
// start of the engine to its last frame.
void BM_ProgramTowerFrames(benchmark::State& state) {
    bench::ensureApplication();
    const qint64 count = state.range(0);
    QTemporaryDir directory;
    const QDir root(directory.path());
    root.mkpath("engine/web");
    QFile(root.filePath("engine/index.mjs")).open(QIODevice::WriteOnly);
    const QString fixtures = QStringLiteral(OMBRIX_TEST_FIXTURES);

    DesktopServices services;
    TallyportDelegate::Desktop desktop = services.desktop();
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
        {"FAKE_BRAIN", "towers"},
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
    for (auto _ : state) {
        frames = 0;
        const auto began = std::chrono::steady_clock::now();
        if (const auto failure = QCoro::waitFor(brain.start())) {
            state.SkipWithError(failure->message.toStdString().c_str());
            break;
        }
        flood();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        QCoro::waitFor(brain.stop());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel("frames");
    state.counters["rss_growth_MiB"] = residentMiB("VmRSS:") - resident;
    state.counters["peak_growth_MiB"] = residentMiB("VmHWM:") - peak;
}
BENCHMARK(BM_ProgramTowerFrames)->Arg(200'000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ombrix
