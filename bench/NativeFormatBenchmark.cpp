#include "design/NativeFormat.h"

#include <benchmark/benchmark.h>

namespace ombrix {
namespace {

// The tower menu and the glyph word many quantities on every rebuild: each call should stay far below a frame.

void BM_ForecastTime(benchmark::State& state) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1765700000000);
    double moment = 1765710000000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NativeFormat::forecastTime(moment, QStringLiteral("fr_FR"), now));
        moment += 60000;
    }
}
BENCHMARK(BM_ForecastTime)->Unit(benchmark::kMicrosecond);

void BM_Percent(benchmark::State& state) {
    double share = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NativeFormat::percent(share, QStringLiteral("en_US")));
        share += 0.001;
    }
}
BENCHMARK(BM_Percent)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ombrix
