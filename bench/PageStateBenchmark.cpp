#include "accounts/records/AccountsPageState.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace ombrix {
namespace {

// The fixture page grown to `accounts` rows: its twelve rows repeated under fresh ids (links between rows follow),
// with as many offers and demand lists as there are kinds. A realistic page holds a few dozen accounts; 200 is the
// largest we plan for.
std::string pageTextOf(int accounts) {
    std::ifstream file(OMBRIX_TEST_FIXTURES "/page-state.json");
    std::stringstream text;
    text << file.rdbuf();
    codec::Json page = codec::Json::parse(text.str());
    const codec::Json rows = page["view"]["rows"];
    codec::Json grown = codec::Json::array();
    for (int i = 0; grown.size() < size_t(accounts); ++i) {
        for (const auto& row : rows) {
            if (grown.size() == size_t(accounts))
                break;
            codec::Json copy = row;
            std::string suffix(1, '-');
            suffix += std::to_string(i);
            copy["id"] = copy["id"].get<std::string>() + suffix;
            if (copy.contains("duplicateOf"))
                copy["duplicateOf"] = copy["duplicateOf"].get<std::string>() + suffix;
            for (auto& twin : copy["twins"])
                twin = twin.get<std::string>() + suffix;
            grown.push_back(std::move(copy));
        }
    }
    page["view"]["rows"] = std::move(grown);
    return page.dump();
}

const std::string& pageText(int accounts) {
    static std::map<int, std::string> pages;
    auto found = pages.find(accounts);
    if (found == pages.end())
        found = pages.emplace(accounts, pageTextOf(accounts)).first;
    return found->second;
}

void countBytes(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}

// The whole reading: parse and build the record.
void decodeWithCodec(benchmark::State& state, int accounts) {
    const std::string& text = pageText(accounts);
    for (auto _ : state) {
        auto page = codec::decode<AccountsPageState>(text);
        benchmark::DoNotOptimize(page);
        if (!page)
            state.SkipWithError("page state did not decode");
    }
    countBytes(state, text);
}

// The parsers alone, for comparison: the tape parser kept between documents as the codec keeps it, and the tree
// parser the codec read from before.
void parseWithSimdjson(benchmark::State& state, int accounts) {
    const std::string& text = pageText(accounts);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS)
            state.SkipWithError("page state did not parse");
        benchmark::DoNotOptimize(root);
    }
    countBytes(state, text);
}

void parseWithNlohmann(benchmark::State& state, int accounts) {
    const std::string& text = pageText(accounts);
    for (auto _ : state) {
        auto tree = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(tree);
        if (tree.is_discarded())
            state.SkipWithError("page state did not parse");
    }
    countBytes(state, text);
}

// Registered size by size, so that the three readings of one page stand next to each other.
const bool kRegistered = [] {
    for (const int accounts : {12, 200, 2000}) {
        const std::string size = "/" + std::to_string(accounts);
        benchmark::RegisterBenchmark(("BM_PageState_CodecDecode" + size).c_str(), decodeWithCodec, accounts)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_PageState_SimdjsonParse" + size).c_str(), parseWithSimdjson, accounts)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_PageState_NlohmannParse" + size).c_str(), parseWithNlohmann, accounts)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

void BM_EncodePageState(benchmark::State& state) {
    const auto page = codec::decode<AccountsPageState>(pageTextOf(int(state.range(0))));
    if (!page) {
        state.SkipWithError("page state did not decode");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = codec::encode(*page);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_EncodePageState)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_ComparePageStates(benchmark::State& state) {
    const auto a = codec::decode<AccountsPageState>(pageTextOf(int(state.range(0))));
    const auto b = a;
    for (auto _ : state) {
        bool same = *a == *b;
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_ComparePageStates)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ombrix
