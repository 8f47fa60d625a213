#include "app/BrainFrame.h"
#include "app/BrainLineReader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace ombrix {
namespace {

// A tower frame as the engine writes it: three agent kinds, walls and return times.
const QString kTowerLine = QStringLiteral(
    R"(@@port@@{"kind":"tower","at":1765700000000,"tone":"soon","focus":"claude","clock":1765705400000,"agents":[)"
    R"({"kind":"claude","label":"Claude","tone":"soon","wallAt":1765705400000,"accounts":3,"free":1,"running":2},)"
    R"({"kind":"codex","label":"Codex","tone":"calm","accounts":2,"free":2,"running":1},)"
    R"({"kind":"gemini","label":"Gemini","tone":"out","backAt":1765710000000,"accounts":1,"free":0,"running":0}]})");

void BM_DecodeTowerFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto frame = BrainFrame::decode(kTowerLine);
        benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}
BENCHMARK(BM_DecodeTowerFrame);

// Raw output as the reader sees it: lines of typical log length, fed in reads of 8,192 bytes.
void BM_LineReader(benchmark::State& state) {
    std::string output;
    const std::string line = "brain: reading accounts for claude, codex and gemini; sessions waiting 2; pace steady.";
    while (output.size() < 4 * 1024 * 1024)
        output += line + (state.range(0) ? " caf\xc3\xa9 \xe2\x80\xa6\n" : "\n");
    qint64 lines = 0;
    BrainLineReader reader([&](QByteArrayView utf8) {
        benchmark::DoNotOptimize(utf8);
        ++lines;
    });
    for (auto _ : state) {
        for (size_t at = 0; at < output.size(); at += BrainLineReader::kReadSize)
            reader.feed(output.data() + at,
                        qsizetype(std::min<size_t>(BrainLineReader::kReadSize, output.size() - at)));
        reader.finish();
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(output.size()));
    state.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LineReader)->Arg(0)->Arg(1)->ArgName("accents");

// A line that runs far past the cap costs the same as any other bytes: nothing is kept beyond the limit.
void BM_LineReaderOverlong(benchmark::State& state) {
    const std::string chunk(size_t(BrainLineReader::kReadSize), 'x');
    BrainLineReader reader([](QByteArrayView utf8) { benchmark::DoNotOptimize(utf8); });
    for (auto _ : state)
        reader.feed(chunk.data(), qsizetype(chunk.size()));
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(chunk.size()));
}
BENCHMARK(BM_LineReaderOverlong);

} // namespace
} // namespace ombrix
