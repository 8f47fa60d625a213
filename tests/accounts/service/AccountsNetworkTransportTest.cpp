#include "accounts/service/AccountsAPI.h"

#include "AccountsTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_FROM_SANITIZER 1
#endif
#endif
#ifdef HEAP_FROM_SANITIZER
// The sanitizer's allocator figure (g++ ships no header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace ombrix {
namespace {

using test::await;
using namespace std::chrono_literals;

// What the service may send on one connection: far past the client's cap.
constexpr qint64 kSentBound = 256LL * 1024 * 1024;
// The cap is met by bytes, as they arrive; the request's time limit, the longest the client allows, only backs it
// up, and a sanitized client on a busy machine reads the bytes up to its cap slowly.
constexpr double kRequestLimit = AccountsAPI::kMaxTimeout;

// A hostile accounts service in a process of its own, so that it writes as fast as the connection takes it: each
// path answers with a body that never ends or is far larger than any page. It prints "closed PATH BYTES" when a
// connection ends, BYTES being what it managed to hand to the connection. It stops of itself only past
// `kSentBound` bytes, which a client that cuts at its cap never lets it reach: a client that never cuts ends its
// exchange all the same, and the bytes tell.
class FloodingService {
public:
    FloodingService() {
        QFile script(m_dir.filePath(QStringLiteral("flood.js")));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("const SENT_BOUND = " + QByteArray::number(kSentBound) + ";\n");
        script.write(R"JS(
const http = require('http');
const block = Buffer.alloc(64 * 1024, 0x20);
const server = http.createServer((request, response) => {
    const path = request.url.split('?')[0];
    let sent = 0;
    response.on('close', () => process.stdout.write(`closed ${path} ${sent}\n`));
    const pump = (limit) => {
        limit = Math.min(limit, SENT_BOUND + block.length);
        while (sent < limit) {
            sent += block.length;
            if (!response.write(block))
                return response.once('drain', () => pump(limit));
        }
        response.end();
    };
    const gigabyte = 1024 * 1024 * 1024;
    if (path === '/api/accounts/ready') {
        response.writeHead(200, { 'Content-Type': 'application/json' });
        return response.end('{"missing":[]}');
    }
    if (path === '/api/accounts') {                 // chunked, never ends
        response.writeHead(200);
        return pump(Infinity);
    }
    if (path === '/api/accounts/sessions') {        // announced, and sent as fast as it goes
        response.writeHead(200, { 'Content-Length': String(gigabyte) });
        return pump(gigabyte);
    }
    if (path === '/api/accounts/fleet') {           // no length: the body ends when the connection does
        response.useChunkedEncodingByDefault = false;
        response.writeHead(200, { Connection: 'close' });
        return pump(gigabyte);
    }
    response.writeHead(500);                        // a refusal whose text never ends
    pump(Infinity);
});
server.listen(0, '127.0.0.1', () => process.stdout.write(`port ${server.address().port}\n`));
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
)JS");
        script.close();
        m_node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_node, &QProcess::readyReadStandardOutput, &m_node, [this] {
            while (m_node.canReadLine())
                m_lines << QString::fromUtf8(m_node.readLine()).trimmed();
        });
        m_node.start(QStringLiteral("node"), {script.fileName()});
        test::spinUntil([&] { return !m_lines.isEmpty(); }, 30s);
        if (!m_lines.isEmpty() && m_lines.first().startsWith(QStringLiteral("port ")))
            m_port = m_lines.takeFirst().mid(5).toInt();
    }
    ~FloodingService() {
        m_node.closeWriteChannel();
        if (!m_node.waitForFinished(5000))
            m_node.kill();
    }

    int port() const { return m_port; }
    // The bytes handed to the connection of `path` once it has ended, if it has.
    std::optional<qint64> closedAfter(const QString& path) const {
        for (const QString& line : m_lines) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.size() == 3 && words[0] == QStringLiteral("closed") && words[1] == path)
                return words[2].toLongLong();
        }
        return std::nullopt;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_node;
    QStringList m_lines;
    int m_port = 0;
};

// The error a request ended with, if any.
template <typename T>
std::optional<AccountsAPIError> failure(AccountsTask<T> task) {
    const auto result = await(std::move(task), std::chrono::seconds(qint64(kRequestLimit)) + 30s);
    if (const auto* error = result.error())
        return *error;
    return std::nullopt;
}

// Bytes the program holds on its heap now. Under AddressSanitizer freed blocks wait in its quarantine, which resident
// memory counts, so the allocator's own figure of live bytes is read instead.
qint64 heapBytes() {
#ifdef HEAP_FROM_SANITIZER
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = ::mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

// The most the heap held while it was watched, sampled from the event loop as the answers pour in.
class HeapWatch {
public:
    HeapWatch() : m_base(heapBytes()) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_peak = std::max(m_peak, heapBytes()); });
        m_timer.start(1);
    }
    qint64 growth() const { return std::max(m_peak, heapBytes()) - m_base; }

private:
    qint64 m_base;
    qint64 m_peak = 0;
    QTimer m_timer;
};

TEST(AccountsNetworkTransport, EndlessAndHugeAnswersAreCutAtTheCapWithBoundedMemory) {
    FloodingService service;
    ASSERT_GT(service.port(), 0) << "the flooding service did not start";
    const auto made =
        AccountsAPI::create(QStringLiteral("http://127.0.0.1:%1/?t=x").arg(service.port()), {}, kRequestLimit);
    ASSERT_TRUE(made.ok());
    AccountsAPI& api = *made.value();
    ASSERT_TRUE(await(api.ready()).ok());

    const HeapWatch heap;

    const auto unreadable = AccountsAPIError::invalidPayload();
    const struct {
        const char* name;
        QString path;
        std::function<std::optional<AccountsAPIError>()> ask;
        AccountsAPIError error;
    } cases[] = {
        {"an endless chunked page", "/api/accounts", [&] { return failure(api.state()); }, unreadable},
        {"a gigabyte announced with its length", "/api/accounts/sessions", [&] { return failure(api.sessions()); },
         unreadable},
        {"a gigabyte that ends with the connection", "/api/accounts/fleet", [&] { return failure(api.fleet()); },
         unreadable},
        {"an endless refusal", "/api/accounts/machines", [&] { return failure(api.machines()); },
         AccountsAPIError::refused(500, QStringLiteral("Request refused"))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.ask(), c.error) << c.name;
        // The client closed the connection: the service stopped, having sent little past the cap.
        ASSERT_TRUE(test::spinUntil([&] { return service.closedAfter(c.path).has_value(); }, 30s)) << c.name;
        EXPECT_LT(*service.closedAfter(c.path), kSentBound) << c.name;
    }

    EXPECT_LT(heap.growth(), 64 * 1024 * 1024) << "bytes of growth while the answers poured in";
    // The client is still whole: the next request is answered.
    EXPECT_TRUE(await(api.ready()).ok());
}

} // namespace
} // namespace ombrix
