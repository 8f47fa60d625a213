#include "tools/NativeShotOutput.h"
#include "tools/ui/KitGallery.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// One gallery picture beyond the time it lets its views settle, as the screenshot mode makes it: building the
// sheet, laying it out and painting it at twice its size on the calling thread, while the run's output queue
// encodes the PNG and writes it on its worker (the mode's settling slices give the worker its time; here, with no
// settling, a worker that falls four pictures behind holds the calling thread back, so a slow encoder still shows
// in the time). Each should stay under 20 ms. `BM_KitGalleryPictureInTurn` does it all on the calling thread, as
// a run without a queue would: no fixed figure.

void pictures(benchmark::State& state, NativeShotOutput::Queue* queue) {
    const KitGallery::Entry& entry = KitGallery::entries()[state.range(0)];
    const bool dark = state.range(1) != 0;
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(entry.name + KitGallery::suffix(dark));
    for (auto _ : state)
        benchmark::DoNotOptimize(KitGallery::picture(entry.make(KitWords{false}), entry.width, dark, file, 0ms));
    // Everything written before its folder goes.
    if (queue)
        queue->finish();
    state.SetLabel(entry.name.toStdString());
}

void BM_KitGalleryPicture(benchmark::State& state) {
    bench::ensureApplication();
    NativeShotOutput::Queue queue;
    pictures(state, &queue);
}
BENCHMARK(BM_KitGalleryPicture)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_KitGalleryPictureInTurn(benchmark::State& state) {
    bench::ensureApplication();
    pictures(state, nullptr);
}
BENCHMARK(BM_KitGalleryPictureInTurn)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ombrix
