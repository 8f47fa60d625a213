/*
 * Measures the accounts client two ways. pageRequest starts the demonstration engine under node
 * with a scenario built from the fixture page, then times batches of concurrent page requests over
 * loopback HTTP and reports the request rate and the median latency. pageDecode times decoding the
 * same fixture body on its own. DemoEngine owns the temporary folder, the node process and the
 * address read from node's announcement line, and it stops the process when destroyed. Both the
 * engine's start-up and each request batch rely on spin, because output and replies arrive only
 * while Qt events are processed.
 */
#include "accounts/service/AccountsAPI.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchApplication.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace ombrix {
namespace {

// Returns true once done() holds, or false if the limit passes first. Each pass waits for events
// for at most 5 ms, so the deadline is checked even when nothing arrives.
bool spin(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// The demonstration engine under node, serving the fixture page state; stopped by closing its input.
class DemoEngine {
public:
    // Any failure (an unreadable fixture, node not starting, no announcement) returns early and
    // leaves address empty, which pageRequest turns into a skipped benchmark.
    DemoEngine() {
        bench::ensureApplication();
        const auto page =
            codec::parseDocument(readAll(QStringLiteral(OMBRIX_TEST_FIXTURES "/page-state.json")).toStdString());
        if (!page)
            return;
        QFile scenario(m_folder.filePath(QStringLiteral("scenario.json")));
        scenario.open(QIODevice::WriteOnly);
        // The scenario wraps the fixture page with an empty frames list. Its path reaches node
        // through TALLYPORT_DEMO_SCENARIO.
        scenario.write(
            QByteArray::fromStdString(codec::Json({{"page", *page}, {"frames", codec::Json::array()}}).dump()));
        scenario.close();

        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TALLYPORT_DEMO_SCENARIO"), scenario.fileName());
        m_node.setProcessEnvironment(environment);
        m_node.setProcessChannelMode(QProcess::SeparateChannels);
        m_node.start(QStringLiteral("node"), {QStringLiteral(OMBRIX_SOURCE_ROOT "/resources/brain-dist/index.mjs")});
        if (!m_node.waitForStarted(5000))
            return;
        QByteArray line;
        // Reads output lines until one starts with the port marker, for up to spin's 10 seconds.
        // Node exiting also ends the wait.
        spin([&] {
            if (!m_node.canReadLine())
                return m_node.state() == QProcess::NotRunning;
            line = m_node.readLine();
            return line.startsWith("@@port@@");
        });
        // mid(8) drops the eight-character "@@port@@" marker. The rest must parse as an object
        // whose "url" is a string.
        const auto frame = codec::parseDocument(line.mid(8).trimmed().toStdString());
        if (frame && frame->contains("url") && (*frame)["url"].is_string())
            address = QString::fromStdString((*frame)["url"].get<std::string>());
    }
    // Closing node's input is the stop signal. It gets 3 seconds to exit before it is killed.
    ~DemoEngine() {
        m_node.closeWriteChannel();
        if (!m_node.waitForFinished(3000))
            m_node.kill();
    }

    std::optional<QString> address;

private:
    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_folder;
    QProcess m_node;
};

// One request. It records its latency in microseconds whether or not it succeeded, sets the shared
// failure flag on an error reply, and counts down the pending number that pageRequest spins on.
QCoro::Task<> timedPage(std::shared_ptr<AccountsAPI> api, std::vector<double>* latencies, int* pending, bool* failed) {
    const auto started = std::chrono::steady_clock::now();
    const auto page = co_await api->state();
    latencies->push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
    if (!page.ok())
        *failed = true;
    --*pending;
}

// The page request of the store, over real loopback HTTP, `inFlight` requests at a time.
void pageRequest(benchmark::State& state) {
    DemoEngine engine;
    if (!engine.address) {
        state.SkipWithError("the demonstration engine did not start");
        return;
    }
    const auto made = AccountsAPI::create(*engine.address);
    if (!made.ok()) {
        state.SkipWithError("no client");
        return;
    }
    // The argument is 1 or 6. Each iteration starts that many coroutines at once, and they
    // complete as spin processes events.
    const int inFlight = int(state.range(0));
    std::vector<double> latencies;
    bool failed = false;
    for (auto _ : state) {
        int pending = inFlight;
        for (int i = 0; i < inFlight; ++i)
            timedPage(made.value(), &latencies, &pending, &failed);
        if (!spin([&] { return pending == 0; }) || failed) {
            state.SkipWithError("a page request failed");
            return;
        }
    }
    // The median is taken over all iterations. For example, 6 in flight over 1000 iterations gives
    // 6000 samples, read at index 3000.
    std::sort(latencies.begin(), latencies.end());
    // kIsRate divides the request count by the run's time, which is wall time because of
    // UseRealTime.
    state.counters["requests/s"] =
        benchmark::Counter(double(state.iterations() * inFlight), benchmark::Counter::kIsRate);
    state.counters["median_us"] = latencies.empty() ? 0 : latencies[latencies.size() / 2];
}

// The share of a page request spent reading the reply on the caller's thread.
void pageDecode(benchmark::State& state) {
    QFile file(QStringLiteral(OMBRIX_TEST_FIXTURES "/page-state.json"));
    file.open(QIODevice::ReadOnly);
    const std::string body = file.readAll().toStdString();
    for (auto _ : state) {
        auto page = codec::decode<AccountsPageState>(body);
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(body.size()));
}

BENCHMARK(pageDecode)->Unit(benchmark::kMicrosecond);
// Real time is used because the requests wait on the event loop and on another process, not on
// this thread's processor.
BENCHMARK(pageRequest)->Arg(1)->Arg(6)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ombrix
