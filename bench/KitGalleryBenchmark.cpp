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

// One gallery picture beyond the time it lets its views settle: building the sheet, laying it out, painting it at
// twice its size, encoding the PNG and writing it. Each should stay under 20 ms.

void BM_KitGalleryPicture(benchmark::State& state) {
    bench::ensureApplication();
    const KitGallery::Entry& entry = KitGallery::entries()[state.range(0)];
    const bool dark = state.range(1) != 0;
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(entry.name + KitGallery::suffix(dark));
    for (auto _ : state)
        benchmark::DoNotOptimize(KitGallery::picture(entry.make(KitWords{false}), entry.width, dark, file, 0ms));
    state.SetLabel(entry.name.toStdString());
}
BENCHMARK(BM_KitGalleryPicture)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ombrix
