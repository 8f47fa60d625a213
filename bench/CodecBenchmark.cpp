/*
 * Times the record codec on a generated JSON document shaped like an accounts page. It covers
 * decoding into the OMBRIX_RECORD structs below, decoding into a generic AccountsJSONValue, and
 * encoding the records back to text. largeDocument takes its row count from the benchmark
 * argument. Each row carries a key that the records do not declare, an email, four windows and a
 * notes map with a null entry, so decoding exercises skipped keys, optional values and nested
 * lists.
 */
#include "accounts/records/AccountsJSONValue.h"
#include "foundation/RecordCodec.h"

#include <benchmark/benchmark.h>

#include <string>

namespace ombrix {
namespace {

struct Window {
    QString name;
    double usedShare = 0;
    std::optional<double> resetsAt;
    std::optional<qint64> tokens;
    OMBRIX_RECORD(Window, name, usedShare, resetsAt, tokens)
};

struct Row {
    QString id;
    QString kind;
    std::optional<QString> email;
    bool active = false;
    QList<Window> windows;
    // An optional map whose values may themselves be null. The generated "codex":null exercises
    // the inner optional.
    std::optional<QMap<QString, std::optional<QString>>> notes;
    OMBRIX_RECORD(Row, id, kind, email, active, windows, notes)
};

struct Document {
    QString locale;
    QList<Row> rows;
    OMBRIX_RECORD(Document, locale, rows)
};

// A document shaped like a large accounts page: many rows, each with texts, flags, numbers and nested lists.
std::string largeDocument(int rows) {
    std::string text = R"({"locale":"fr_FR","rows":[)";
    for (int i = 0; i < rows; ++i) {
        if (i)
            text += ',';
        const std::string n = std::to_string(i);
        text += R"({"id":"acct-)" + n + R"(","kind":"claude","email":"someone.)" + n +
                R"(@example.com","active":true,"unknown":{"ignored":[1,2,3]},"windows":[)";
        for (int w = 0; w < 4; ++w) {
            if (w)
                text += ',';
            // usedShare runs from 0.37 to 0.40 by appending 37 + w after "0.". resetsAt has a
            // fractional part, and tokens goes from 120000 to 120003.
            text += R"({"name":"five-hour","usedShare":0.)" + std::to_string(37 + w) +
                    R"(,"resetsAt":1765700000000.5,"tokens":)" + std::to_string(120000 + w) + "}";
        }
        // The "é" puts non-ASCII UTF-8 into every row.
        text += R"(],"notes":{"codex":null,"claude":"ok é"}})";
    }
    return text + "]}";
}

void BM_DecodeRecords(benchmark::State& state) {
    const std::string text = largeDocument(int(state.range(0)));
    for (auto _ : state) {
        auto document = codec::decode<Document>(text);
        benchmark::DoNotOptimize(document);
        // A failed decode skips the benchmark rather than timing an early error path.
        if (!document)
            state.SkipWithError("document did not decode");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_DecodeRecords)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_DecodeJSONValue(benchmark::State& state) {
    const std::string text = largeDocument(int(state.range(0)));
    for (auto _ : state) {
        auto value = AccountsJSONValue::decode(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_DecodeJSONValue)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_EncodeRecords(benchmark::State& state) {
    // The records are decoded once, outside the timed loop, so only encoding is measured. Every
    // pass writes the same text, so the last length stands for all passes.
    const auto document = codec::decode<Document>(largeDocument(int(state.range(0))));
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = codec::encode(*document);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    // The rate counts output bytes, since the input here is the records, not text.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_EncodeRecords)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ombrix
