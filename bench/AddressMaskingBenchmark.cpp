#include "accounts/service/AccountsPresentation.h"

#include <benchmark/benchmark.h>

namespace ombrix {
namespace {

// Titles, notices and steps come from the engine and the service, so the masking meets whatever they send: a long
// text must cost time in proportion to its length, whatever its shape.

enum Shape { letters, lettersThenAt, manyAts, dottedDomain, addresses };

QString text(Shape shape, qsizetype size) {
    const auto repeated = [size](const QString& unit) {
        QString out;
        out.reserve(size + unit.size());
        while (out.size() < size)
            out += unit;
        out.truncate(size);
        return out;
    };
    switch (shape) {
    case letters:
        return repeated(QStringLiteral("abcdefghij"));
    case lettersThenAt:
        return repeated(QStringLiteral("abcdefghij")).left(size - 1) + u'@';
    case manyAts:
        return repeated(QStringLiteral("ab@"));
    case dottedDomain:
        return QStringLiteral("x@") + repeated(QStringLiteral("a.")).left(size - 2);
    case addresses:
        return repeated(QStringLiteral("ab@cd.ef "));
    }
    return {};
}

void BM_MaskAddresses(benchmark::State& state) {
    static const char* const names[] = {"letters", "letters then @", "many @", "dotted domain", "addresses"};
    const auto shape = static_cast<Shape>(state.range(0));
    const QString input = text(shape, state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(AccountsPresentation::maskAddresses(input));
    state.SetLabel(names[shape]);
    state.SetBytesProcessed(state.iterations() * input.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_MaskAddresses)
    ->ArgsProduct({{letters, lettersThenAt, manyAts, dottedDomain, addresses}, {10'000, 100'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ombrix
