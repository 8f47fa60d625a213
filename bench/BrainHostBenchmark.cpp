#include "app/BrainProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace ombrix {
namespace {

// The fake engine's host, configured for one behaviour.
BrainProcess::Configuration fakeEngine(const QDir& root, const QString& behaviour, qint64 count) {
    root.mkpath("engine/web");
    QFile(root.filePath("engine/index.mjs")).open(QIODevice::WriteOnly);
    const QString fixtures = QStringLiteral(OMBRIX_TEST_FIXTURES);
    BrainProcess::Configuration configuration;
    configuration.environment = {
        {"HOME", root.filePath("home")},
        {"PATH", "/usr/bin:/bin"},
        {"SHELL", fixtures + "/brain/quiet-shell"},
        {"TALLYPORT_NODE", fixtures + "/brain/fake-node"},
        {"TALLYPORT_BRAIN_DIR", root.filePath("engine")},
        {"FAKE_BRAIN", behaviour},
        {"FAKE_COUNT", QString::number(count)},
    };
    configuration.resourceDirectory = std::nullopt;
    return configuration;
}

// The most memory this process has held so far.
double peakResidentMiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// End to end: a fake engine writes `count` tower frames of about 300 bytes as fast as its pipe takes them; the real
// host reads them, splits and checks the lines, decodes each frame and calls its handler. The rate is frames
// handled per second of wall time, from the start of the engine to the last frame.
void BM_HostTowerFrames(benchmark::State& state) {
    bench::ensureApplication();
    const qint64 count = state.range(0);
    QTemporaryDir directory;
    const BrainProcess::Configuration configuration = fakeEngine(QDir(directory.path()), "towers", count);
    BrainProcess host(configuration);
    host.onLog = [](const QString&) {};
    qint64 frames = 0;
    QEventLoop loop;
    host.onTower = [&](const TowerFrame& frame) {
        benchmark::DoNotOptimize(frame);
        if (++frames == count)
            loop.quit();
    };
    // The plan is resolved once, outside the measurement, as every start after the first does.
    QCoro::waitFor(host.start());
    QCoro::waitFor(host.stop());

    for (auto _ : state) {
        frames = 0;
        const auto began = std::chrono::steady_clock::now();
        const auto failure = QCoro::waitFor(host.start());
        if (failure) {
            state.SkipWithError(failure->message.toStdString().c_str());
            break;
        }
        if (frames < count)
            loop.exec();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        QCoro::waitFor(host.stop());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel("frames");
}
BENCHMARK(BM_HostTowerFrames)->Arg(200'000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A flood of one-byte lines ("a\n", 64 MiB of them): the most the program's memory grows while it hands them on.
void BM_HostOneByteLines(benchmark::State& state) {
    bench::ensureApplication();
    const qint64 count = state.range(0);
    QTemporaryDir directory;
    BrainProcess host(fakeEngine(QDir(directory.path()), "tiny", 0));
    qint64 lines = 0;
    QEventLoop loop;
    host.onLog = [&](const QString& line) {
        benchmark::DoNotOptimize(line);
        if (++lines == count)
            loop.quit();
    };
    const double before = peakResidentMiB();
    for (auto _ : state) {
        lines = 0;
        if (const auto failure = QCoro::waitFor(host.start())) {
            state.SkipWithError(failure->message.toStdString().c_str());
            break;
        }
        if (lines < count)
            loop.exec();
        QCoro::waitFor(host.stop());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["peak_growth_MiB"] = peakResidentMiB() - before;
}
BENCHMARK(BM_HostOneByteLines)->Arg(32 * 1024 * 1024)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ombrix
