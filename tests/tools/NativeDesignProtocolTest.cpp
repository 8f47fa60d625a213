/*
 * Tests NativeDesignProtocol, a transport that answers accounts requests from a fixed map of path
 * to body. The exchange helper starts the protocol's send coroutine and spins the event loop until
 * a result arrives. The tests cover path-only matching, a request cancelled before it is sent, and
 * the real AccountsAPI client reading fixture bodies through the protocol.
 */
#include "tools/NativeDesignProtocol.h"
#include "accounts/service/AccountsAPI.h"
#include "support/TestSupport.h"
#include "tools/NativeDesignData.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace ombrix {
namespace {

// Two known paths; every other path must get 404.
const QMap<QString, QByteArray> kReplies = {{"/api/accounts/ready", R"({"missing":[]})"},
                                            {"/api/accounts", R"({"x":1})"}};

// Builds a request whose URL is a local address plus the path; the query is stored on its own.
AccountsTransportRequest request(const QByteArray& method, const QString& path,
                                 QList<std::pair<QString, QString>> query = {}) {
    AccountsTransportRequest r;
    r.method = method;
    r.path = path;
    r.query = std::move(query);
    r.url = QUrl(QStringLiteral("http://127.0.0.1:1") + path);
    return r;
}

// Runs one exchange to its end on the event loop; answers whether it had ended before the loop ran.
AccountsTransportResult exchange(NativeDesignProtocol& protocol, AccountsTransportRequest r, bool* early = nullptr,
                                 CancelToken cancel = {}) {
    std::optional<AccountsTransportResult> result;
    // Calling the lambda starts the coroutine, which runs until its first suspension. If send
    // finished synchronously, result is already set when task() returns.
    auto task = [&]() -> QCoro::Task<> { result = co_await protocol.send(std::move(r), cancel); };
    task();
    if (early)
        *early = result.has_value();
    test::spinUntil([&] { return result.has_value(); });
    // If the loop never produces a result, a default failure stands in, so the caller's checks
    // fail rather than crash.
    return result.value_or(AccountsTransportFailure{});
}

TEST(NativeDesignProtocol, AnswersByThePathAlone) {
    struct Case {
        const char* name;
        AccountsTransportRequest request;
        int status;
        QByteArray body;
    };
    // The method and the query do not matter. Only an exact path match gets its body; longer paths
    // and a trailing slash get 404 with "{}".
    const std::vector<Case> cases = {
        {"a known path", request("GET", "/api/accounts/ready"), 200, R"({"missing":[]})"},
        {"the same path with a query", request("GET", "/api/accounts/ready", {{"ticket", "b2"}}), 200,
         R"({"missing":[]})"},
        {"a post to it", request("POST", "/api/accounts/ready"), 200, R"({"missing":[]})"},
        {"an unknown path", request("GET", "/api/accounts/usage"), 404, "{}"},
        {"a longer path under a known one", request("GET", "/api/accounts/ready/more"), 404, "{}"},
        {"a trailing slash", request("GET", "/api/accounts/"), 404, "{}"},
    };
    NativeDesignProtocol protocol(kReplies);
    for (const Case& c : cases) {
        bool early = true;
        const auto result = exchange(protocol, c.request, &early);
        // No exchange may finish before the event loop runs.
        EXPECT_FALSE(early) << c.name << ": an exchange ends from the event loop";
        const auto* reply = std::get_if<AccountsTransportReply>(&result);
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name;
        EXPECT_EQ(reply->body, c.body) << c.name;
        EXPECT_FALSE(reply->bodyTooLarge) << c.name;
    }
    // answered() counts every exchange, including the 404s.
    EXPECT_EQ(protocol.answered(), int(cases.size()));
}

TEST(NativeDesignProtocol, ACancelledExchangeEndsCancelled) {
    NativeDesignProtocol protocol(kReplies);
    // The token is cancelled before the request is sent, so the exchange must end as a
    // cancellation, not a reply.
    auto token = CancelToken::create();
    token.cancel();
    const auto result = exchange(protocol, request("GET", "/api/accounts"), nullptr, token);
    const auto* failure = std::get_if<AccountsTransportFailure>(&result);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, AccountsTransportFailure::kCancelledCode);
}

TEST(NativeDesignProtocol, TheRealClientReadsTheFixturesAndIsRefusedElsewhere) {
    AccountsPageState state;
    state.locale = QStringLiteral("en_US");
    const NativeDesignData data = NativeDesignData::build(state, 1'765'700'000'000);
    // The protocol is shared, so the test can still read answered() after handing it to the
    // client.
    auto protocol = std::make_shared<NativeDesignProtocol>(data.replies);
    auto api = AccountsAPI::create(QStringLiteral("http://127.0.0.1:1/?t=pqxw"), protocol, 30);
    ASSERT_TRUE(api);

    std::optional<AccountsResult<AccountsPageState>> page;
    std::optional<AccountsResult<AccountsRefreshReply>> refreshed;
    auto task = [&]() -> QCoro::Task<> {
        page = co_await api.value()->state();
        refreshed = co_await api.value()->refresh();
    };
    task();
    // Spins until the second call finishes, because the coroutine awaits the page first and the
    // refresh second.
    ASSERT_TRUE(test::spinUntil([&] { return refreshed.has_value(); }));
    ASSERT_TRUE(page->ok());
    EXPECT_EQ(page->value(), state);
    // Nothing answers the refresh path: the client's refusal, shown like any other.
    ASSERT_FALSE(refreshed->ok());
    EXPECT_FALSE(refreshed->isCancelled());
    // Both requests reached the protocol: the refusal comes from the missing path, not from the
    // client stopping early.
    EXPECT_EQ(protocol->answered(), 2);
}

} // namespace
} // namespace ombrix
