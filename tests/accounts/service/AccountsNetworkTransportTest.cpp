#include "accounts/service/AccountsNetworkTransport.h"

#include "accounts/service/AccountsAPI.h"

#include "AccountsTestSupport.h"
#include "AnsweringHost.h"

#include "support/HeapBytes.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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

// The most the heap held while it was watched, sampled from the event loop as the answers pour in.
class HeapWatch {
public:
    HeapWatch() : m_base(test::liveHeapBytes()) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_peak = std::max(m_peak, test::liveHeapBytes()); });
        m_timer.start(1);
    }
    qint64 growth() const { return std::max(m_peak, test::liveHeapBytes()) - m_base; }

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

AccountsTransportRequest getRequest(const QByteArray& url) {
    AccountsTransportRequest request;
    request.method = "GET";
    request.url = QUrl::fromEncoded(url, QUrl::StrictMode);
    request.headers = {{"Accept", "application/json"}};
    return request;
}

AccountsTransportRequest postRequest(const QByteArray& url, const QByteArray& body) {
    AccountsTransportRequest request = getRequest(url);
    request.method = "POST";
    request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    request.body = body;
    return request;
}

QCoro::Task<> keepTransportResult(QCoro::Task<AccountsTransportResult> task,
                                  std::optional<AccountsTransportResult>* out) {
    out->emplace(co_await std::move(task));
}

// What an exchange came to, as a row states it.
struct Came {
    std::optional<qint64> failure; // the URL error code
    std::optional<int> status;
    QByteArray body;
    bool tooLarge = false;

    bool operator==(const Came&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Came& c) {
    if (c.failure)
        return out << "failure " << *c.failure;
    return out << "status " << c.status.value_or(-1) << (c.tooLarge ? ", too large" : "") << ", body \""
               << c.body.toStdString() << '"';
}

Came answered(int status, const QByteArray& body) { return {std::nullopt, status, body, false}; }
Came cutAtTheCap(int status) { return {std::nullopt, status, {}, true}; }
Came failedWith(qint64 code) { return {code, std::nullopt, {}, false}; }

Came came(const AccountsTransportResult& result) {
    if (const auto* failure = std::get_if<AccountsTransportFailure>(&result))
        return failedWith(failure->code);
    const auto& reply = std::get<AccountsTransportReply>(result);
    return {std::nullopt, reply.status, reply.body, reply.bodyTooLarge};
}

// Sends and runs the event loop until the exchange ends.
Came exchangeOnce(AccountsNetworkTransport& transport, AccountsTransportRequest request,
                  CancelToken cancel = CancelToken::create()) {
    std::optional<AccountsTransportResult> result;
    keepTransportResult(transport.send(std::move(request), std::move(cancel)), &result);
    if (!test::spinUntil([&] { return result.has_value(); }))
        return failedWith(0);
    return came(*result);
}

const QByteArray kPlainAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";

TEST(AccountsNetworkTransport, EachAnswerComesBackWholeAndItsConnectionServesAgainOnlyIfItEndedCleanly) {
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const struct {
        const char* name;
        test::AnsweringHost::Answer answer;
        Came expected;
        bool reused; // the next request goes on the same connection
    } rows[] = {
        {"a body of the announced length", {ok + "Content-Length: 5\r\n\r\nhello"}, answered(200, "hello"), true},
        {"chunks with extensions",
         {ok + "Transfer-Encoding: chunked\r\n\r\n3;a=b\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n"},
         answered(200, "hello"),
         true},
        {"a body that ends with the connection", {ok + "\r\nhello", true}, answered(200, "hello"), false},
        {"an answer that closes its connection",
         {ok + "Connection: close\r\nContent-Length: 2\r\n\r\nhi"},
         answered(200, "hi"),
         false},
        {"bytes past the answer", {ok + "Content-Length: 2\r\n\r\nhi" + ok}, answered(200, "hi"), false},
        {"a redirection, which is not followed",
         {"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/\r\nContent-Length: 0\r\n\r\n"},
         answered(302, ""),
         true},
        {"a refusal", {"HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\noops"}, answered(500, "oops"), true},
        {"a length past the cap",
         {ok + "Content-Length: " + QByteArray::number(AccountsNetworkTransport::kMaxBodyBytes + 1) + "\r\n\r\n"},
         cutAtTheCap(200),
         false},
        {"not HTTP", {"SSH-2.0-Other\r\n\r\n"}, failedWith(-1017), false},
        {"a body cut short", {ok + "Content-Length: 10\r\n\r\nabc", true}, failedWith(-1005), false},
        {"a new connection closed before any answer", {{}, true}, failedWith(-1005), false},
    };
    for (const auto& row : rows) {
        test::AnsweringHost host([&](const test::AnsweringHost::Request&) {
            return host.requests.size() == 1 ? row.answer : test::AnsweringHost::Answer{kPlainAnswer};
        });
        AccountsNetworkTransport transport;
        EXPECT_EQ(exchangeOnce(transport, getRequest(host.url("/first"))), row.expected) << row.name;
        EXPECT_EQ(exchangeOnce(transport, getRequest(host.url("/next"))), answered(200, "{}")) << row.name;
        EXPECT_EQ(host.connections, row.reused ? 1 : 2) << row.name;
        // A connection that serves no more is closed, whoever ended the answer.
        if (!row.reused) {
            EXPECT_TRUE(test::spinUntil([&] { return host.ended == 1; })) << row.name;
        }
    }
}

TEST(AccountsNetworkTransport, ARequestGoesAsWrittenWithItsHostItsLengthAndItsBody) {
    test::AnsweringHost host(
        [](const test::AnsweringHost::Request&) { return test::AnsweringHost::Answer{kPlainAnswer}; });
    AccountsNetworkTransport transport;
    const QByteArray origin = "127.0.0.1:" + QByteArray::number(host.port());

    ASSERT_EQ(exchangeOnce(transport, getRequest(host.url("/api/accounts/sessions?t=a%2Bb&since=1"))),
              answered(200, "{}"));
    const AccountsTransportRequest post =
        postRequest(host.url("/api/accounts/rename?t=x"), QStringLiteral(R"({"name":"Élan + co"})").toUtf8());
    ASSERT_EQ(exchangeOnce(transport, post), answered(200, "{}"));

    ASSERT_EQ(host.requests.size(), 2);
    EXPECT_EQ(host.requests[0].head, "GET /api/accounts/sessions?t=a%2Bb&since=1 HTTP/1.1\r\nHost: " + origin +
                                         "\r\nAccept: application/json\r\nConnection: keep-alive");
    EXPECT_EQ(host.requests[0].body, "");
    EXPECT_EQ(host.requests[1].head, "POST /api/accounts/rename?t=x HTTP/1.1\r\nHost: " + origin +
                                         "\r\nAccept: application/json\r\nContent-Type: application/json\r\n"
                                         "Content-Length: " +
                                         QByteArray::number(post.body->size()) + "\r\nConnection: keep-alive");
    EXPECT_EQ(host.requests[1].body, *post.body);
}

// The service may close a connection that stands idle just as a request goes out on it; a GET then goes once more on
// a new connection, but only where no byte of an answer came. A POST the service may have read is never sent again.
TEST(AccountsNetworkTransport, AKeptConnectionClosedBeforeItsAnswerBeganIsReplacedOnceForAGet) {
    const struct {
        const char* name;
        test::AnsweringHost::Answer onKept;  // to the second request, on the kept connection
        test::AnsweringHost::Answer onFresh; // to the same request again, on a new connection
        Came expected;
        int requests; // the host saw
        bool post = false;
    } rows[] = {
        {"closed before the answer", {{}, true}, {kPlainAnswer}, answered(200, "{}"), 3},
        {"closed again on the new connection", {{}, true}, {{}, true}, failedWith(-1005), 3},
        {"closed after the answer began",
         {"HTTP/1.1 200 OK\r\nContent-Le", true},
         {kPlainAnswer},
         failedWith(-1005),
         2},
        {"a POST read, then closed before the answer", {{}, true}, {kPlainAnswer}, failedWith(-1005), 2, true},
    };
    for (const auto& row : rows) {
        test::AnsweringHost host([&](const test::AnsweringHost::Request& request) {
            switch (host.requests.size()) {
            case 2:
                return request.connection == 0 ? row.onKept : test::AnsweringHost::Answer{};
            case 3:
                return row.onFresh;
            default:
                return test::AnsweringHost::Answer{kPlainAnswer};
            }
        });
        AccountsNetworkTransport transport;
        ASSERT_EQ(exchangeOnce(transport, getRequest(host.url("/first"))), answered(200, "{}")) << row.name;
        const QByteArray second = host.url("/second");
        EXPECT_EQ(exchangeOnce(transport, row.post ? postRequest(second, "{}") : getRequest(second)), row.expected)
            << row.name;
        EXPECT_EQ(host.requests.size(), row.requests) << row.name;
        EXPECT_EQ(host.requests.last().head.startsWith("POST "), row.post) << row.name;
    }
}

TEST(AccountsNetworkTransport, ACancelEndsTheExchangeFromTheEventLoopAndClosesItsConnection) {
    test::AnsweringHost host([&](const test::AnsweringHost::Request&) {
        return host.requests.size() == 1 ? test::AnsweringHost::Answer{} : test::AnsweringHost::Answer{kPlainAnswer};
    });
    AccountsNetworkTransport transport;

    const auto cancel = CancelToken::create();
    std::optional<AccountsTransportResult> result;
    keepTransportResult(transport.send(getRequest(host.url("/hangs")), cancel), &result);
    ASSERT_TRUE(test::spinUntil([&] { return host.requests.size() == 1; }));
    cancel.cancel();
    EXPECT_FALSE(result.has_value()) << "the exchange ended inside the cancel";
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(came(*result), failedWith(AccountsTransportFailure::kCancelledCode));
    EXPECT_TRUE(test::spinUntil([&] { return host.ended == 1; })) << "the connection stayed open";

    // A token turned before the request makes no connection at all.
    const auto turned = CancelToken::create();
    turned.cancel();
    EXPECT_EQ(exchangeOnce(transport, getRequest(host.url("/never")), turned),
              failedWith(AccountsTransportFailure::kCancelledCode));
    EXPECT_EQ(host.connections, 1);

    EXPECT_EQ(exchangeOnce(transport, getRequest(host.url("/next"))), answered(200, "{}"));
    EXPECT_EQ(host.connections, 2);
}

TEST(AccountsNetworkTransport, AddressesItCannotReachFailWithTheirURLCodes) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QByteArray port = QByteArray::number(closed.serverPort());
    closed.close();
    const struct {
        const char* name;
        QByteArray url;
        qint64 code;
    } rows[] = {
        {"a secure address", "https://127.0.0.1:" + port + "/api/accounts", -1002},
        {"another scheme", "ftp://127.0.0.1:" + port + "/api/accounts", -1002},
        {"no host", "http:/api/accounts", -1000},
        {"a port nobody listens on", "http://127.0.0.1:" + port + "/api/accounts", -1004},
    };
    AccountsNetworkTransport transport;
    for (const auto& row : rows)
        EXPECT_EQ(exchangeOnce(transport, getRequest(row.url)), failedWith(row.code)) << row.name;
}

} // namespace
} // namespace ombrix
