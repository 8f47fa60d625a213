/*
 * Drives AccountsAPI against a FakeAccountsTransport that records each request and answers as the
 * test tells it. The tests cover parsing the ready address, checking the timeout, building paths
 * and queries, and turning answers, failures, hangs and cancellations into results. Client pairs a
 * fresh fake with an API made on it. The fake is shared, so a test sets the next answer or reads
 * the last request through the same object the API sends on. await blocks for a pending result,
 * and keepResult stores it when it arrives.
 */
#include "accounts/service/AccountsAPI.h"

#include "AccountsTestSupport.h"
#include "FakeAccountsTransport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QElapsedTimer>

#include <cmath>
#include <limits>

namespace ombrix {
namespace {

using test::await;
using test::FakeAccountsTransport;
using namespace std::chrono_literals;

// The default ready address; its "t" item is the token that every request must carry and that no
// error text may show.
const QString kAddress = QStringLiteral("http://127.0.0.1:4555/?t=s3cret");

// Leaves api null when create refuses the address or the timeout, so a test can see a refusal
// through api alone.
struct Client {
    std::shared_ptr<FakeAccountsTransport> fake = std::make_shared<FakeAccountsTransport>();
    std::shared_ptr<AccountsAPI> api;

    explicit Client(const QString& address = kAddress, double timeout = AccountsAPI::kDefaultTimeout) {
        auto made = AccountsAPI::create(address, fake, timeout);
        if (made)
            api = made.value();
    }
};

// A null origin means create must fail with invalidReadyURL; otherwise origin() keeps scheme, host
// and port, and the ready call sends back the first "t" value. The rows show the scheme must be
// lower-case http or https, and any user info, even an empty one, is refused. They also show the
// first item named exactly "t" must hold a non-empty, validly percent-encoded value, and a bare
// "t" without "=" does not count.
TEST(AccountsAPI, ReadyAddressIsCheckedAsWritten) {
    const struct {
        const char* address;
        const char* origin;       // null: refused as an invalid ready address
        const char* encodedToken; // the token as it is sent back
    } cases[] = {
        {"http://127.0.0.1:4555/?t=abc", "http://127.0.0.1:4555", "abc"},
        // Path, fragment, further items and a later "t" are all left behind.
        {"https://Example.COM:8443/some/path?x=1&t=tok%2Bx&t=later#frag", "https://Example.COM:8443", "tok%2Bx"},
        {"http://127.1:9/?t=a%20b", "http://127.1:9", "a%20b"},
        {"http://[::1]:9/?t=a", "http://[::1]:9", "a"},
        {"http://localhost/?t=a+b", "http://localhost", "a%2Bb"},
        {"HTTP://127.0.0.1/?t=a", nullptr, nullptr},
        {"ftp://127.0.0.1/?t=a", nullptr, nullptr},
        {"127.0.0.1:4555/?t=a", nullptr, nullptr},
        {"http:///?t=a", nullptr, nullptr},
        {"http:/api?t=a", nullptr, nullptr},
        {"http://user@127.0.0.1/?t=a", nullptr, nullptr},
        {"http://:pw@127.0.0.1/?t=a", nullptr, nullptr},
        {"http://@127.0.0.1/?t=a", nullptr, nullptr},
        {"http://127.0.0.1/", nullptr, nullptr},
        {"http://127.0.0.1/?", nullptr, nullptr},
        {"http://127.0.0.1/?x=1", nullptr, nullptr},
        {"http://127.0.0.1/?T=a", nullptr, nullptr},
        {"http://127.0.0.1/?t=&t=b", nullptr, nullptr},
        {"http://127.0.0.1/?t&t=b", nullptr, nullptr},
        {"http://127.0.0.1/?t=%zz", nullptr, nullptr},
        {"http://127.0.0.1:99999/?t=a", nullptr, nullptr},
        {"http://127.0.0.1:80x/?t=a", nullptr, nullptr},
        {"http://127.0.0.1/?t=a b", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.address);
        Client client(QString::fromUtf8(row.address));
        // A refused address is checked both through Client and through a direct create call, whose
        // error must be exactly invalidReadyURL.
        if (!row.origin) {
            EXPECT_EQ(client.api, nullptr);
            EXPECT_EQ(*AccountsAPI::create(QString::fromUtf8(row.address), client.fake).error(),
                      AccountsAPIError::invalidReadyURL());
            continue;
        }
        ASSERT_NE(client.api, nullptr);
        EXPECT_EQ(client.api->origin(), QString::fromUtf8(row.origin));
        // A transport handed in by the caller is not owned by the API, unlike the one create
        // builds itself when given none.
        EXPECT_FALSE(client.api->ownsTransport());
        await(client.api->ready());
        ASSERT_EQ(client.fake->requests().size(), 1);
        // QUrl carries the host in its own spelling (lower case, 127.1 written out); the host is the same.
        const QUrl sent = client.fake->last().url;
        EXPECT_EQ(sent.path(), QStringLiteral("/api/accounts/ready"));
        // Compared fully encoded so the token comes back as written, except that a literal "+"
        // stays a plus: "a+b" is sent as "t=a%2Bb", not as a space.
        EXPECT_EQ(sent.query(QUrl::FullyEncoded).toUtf8(), "t=" + QByteArray(row.encodedToken));
        EXPECT_EQ(sent.port(), QUrl(QString::fromUtf8(row.origin)).port());
    }
}

// Zero of either sign, negatives, anything above 120, both infinities and NaN are refused. Exactly
// 120 and the smallest positive denormal are accepted and kept unchanged as timeout().
TEST(AccountsAPI, TimeoutMustBeAboveZeroAndAtMost120) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double bad : {0.0, -0.0, -1.0, 120.5, infinity, -infinity, nan}) {
        const auto made = AccountsAPI::create(kAddress, std::make_shared<FakeAccountsTransport>(), bad);
        ASSERT_NE(made.error(), nullptr) << bad;
        EXPECT_EQ(*made.error(), AccountsAPIError::invalidTimeout()) << bad;
    }
    for (const double good : {120.0, 30.0, std::numeric_limits<double>::denorm_min()}) {
        const auto made = AccountsAPI::create(kAddress, std::make_shared<FakeAccountsTransport>(), good);
        ASSERT_TRUE(made.ok()) << good;
        EXPECT_EQ(made.value()->timeout(), good);
    }
    // The address is judged first.
    EXPECT_EQ(*AccountsAPI::create(QStringLiteral("ftp://h/?t=a"), {}, nan).error(),
              AccountsAPIError::invalidReadyURL());
    // Without a transport the client builds and owns its own.
    const auto own = AccountsAPI::create(kAddress);
    ASSERT_TRUE(own.ok());
    EXPECT_TRUE(own.value()->ownsTransport());
}

// The prefix passes on its own or followed by a slash, compared case-sensitively. A lookalike such
// as "/api/accountsx", or a path without its leading slash, fails.
TEST(AccountsAPI, OnlyPathsUnderTheServicePass) {
    const struct {
        const char* path;
        bool passes;
    } cases[] = {
        {"/api/accounts", true},
        {"/api/accounts/", true},
        {"/api/accounts/login/cancel", true},
        {"/api", false},
        {"/api/accountsx", false},
        {"/api/accounts-x", false},
        {"/API/accounts", false},
        {"/api/Accounts/x", false},
        {"api/accounts", false},
        {"", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(AccountsAPI::isServicePath(QString::fromUtf8(row.path)), row.passes) << row.path;
}

// The token keeps its given encoding and comes first. The other items follow sorted by name, here
// cli, kind, sid, to, not in the order the To fields were given. Spaces, "+", "&", "=" and
// non-ASCII letters are percent-encoded, and an empty value still appears as "cli=".
TEST(AccountsAPI, TokenComesFirstAndEveryValueIsPercentEncoded) {
    Client client(QStringLiteral("http://127.0.0.1:4555/?t=a%2Bb%2Fc%26d"));
    ASSERT_NE(client.api, nullptr);
    const auto ask = AccountsMoveAsk(AccountsMoveAsk::To{QStringLiteral("claude"), QStringLiteral("s 1+2&x=y"),
                                                         QStringLiteral("Mac é"), QStringLiteral("")});
    await(client.api->movePlan(ask));
    const auto& request = client.fake->last();
    EXPECT_EQ(request.url.toEncoded(), QByteArray("http://127.0.0.1:4555/api/accounts/move-plan?t=a%2Bb%2Fc%26d"
                                                  "&cli=&kind=claude&sid=s%201%2B2%26x%3Dy&to=Mac%20%C3%A9"));
    // The same items, decoded, for transports that answer without a network.
    const QList<std::pair<QString, QString>> items = {{QStringLiteral("cli"), QString()},
                                                      {QStringLiteral("kind"), QStringLiteral("claude")},
                                                      {QStringLiteral("sid"), QStringLiteral("s 1+2&x=y")},
                                                      {QStringLiteral("to"), QStringLiteral("Mac é")}};
    // query holds the same items decoded and without the token, for transports that answer without
    // a network.
    EXPECT_EQ(request.query, items);
    EXPECT_EQ(request.path, QStringLiteral("/api/accounts/move-plan"));
}

// A GET sends only the Accept header and no body. A POST with nothing to say still sends "{}" with
// a JSON Content-Type, and both keep the token in the query.
TEST(AccountsAPI, ReadsSendOnlyAcceptAndPostsSendJson) {
    Client client;
    await(client.api->state());
    const auto& read = client.fake->last();
    EXPECT_EQ(read.method, "GET");
    EXPECT_FALSE(read.body.has_value());
    const QList<std::pair<QByteArray, QByteArray>> readHeaders = {{"Accept", "application/json"}};
    EXPECT_EQ(read.headers, readHeaders);

    await(client.api->refresh());
    const auto& post = client.fake->last();
    EXPECT_EQ(post.method, "POST");
    ASSERT_TRUE(post.body.has_value());
    EXPECT_EQ(*post.body, "{}");
    const QList<std::pair<QByteArray, QByteArray>> postHeaders = {{"Accept", "application/json"},
                                                                  {"Content-Type", "application/json"}};
    EXPECT_EQ(post.headers, postHeaders);
    EXPECT_EQ(post.url.toEncoded(), "http://127.0.0.1:4555/api/accounts/refresh?t=s3cret");
}

// Only 200 to 299 with a readable page succeed; any other status is a refusal. Its text is the
// first non-empty string among "error", "why" and "notice", so a lone space still counts. Anything
// else falls back to "Request refused", including a non-object body, HTML, an empty body or a 20
// MiB one. A success status with an empty, cut, null or incomplete body is invalidPayload, 204
// included.
TEST(AccountsAPI, AnswersBecomeTheReplyOrTheRightError) {
    const QByteArray page = test::readFixture(QStringLiteral("page-state.json"));
    const QByteArray huge(20 * 1024 * 1024, 'x');
    const struct {
        int status;
        QByteArray body;
        std::optional<AccountsAPIError> error; // none: the page is read
    } cases[] = {
        {200, page, std::nullopt},
        {299, page, std::nullopt},
        {199, page, AccountsAPIError::refused(199, QStringLiteral("Request refused"))},
        {300, page, AccountsAPIError::refused(300, QStringLiteral("Request refused"))},
        {302, R"({"error":"moved"})", AccountsAPIError::refused(302, QStringLiteral("moved"))},
        {404, R"({"error":"","why":"No such account","notice":"n"})",
         AccountsAPIError::refused(404, QStringLiteral("No such account"))},
        {400, R"({"error":3,"why":null,"notice":"Try again"})",
         AccountsAPIError::refused(400, QStringLiteral("Try again"))},
        {409, R"({"error":" "})", AccountsAPIError::refused(409, QStringLiteral(" "))},
        {401, R"({"error":"token s3cret is not s3cret"})",
         AccountsAPIError::refused(401, QStringLiteral("token [redacted] is not [redacted]"))},
        {500, R"({"message":"x"})", AccountsAPIError::refused(500, QStringLiteral("Request refused"))},
        {500, R"(["error"])", AccountsAPIError::refused(500, QStringLiteral("Request refused"))},
        {502, "<html><body>Bad gateway</body></html>",
         AccountsAPIError::refused(502, QStringLiteral("Request refused"))},
        {503, "", AccountsAPIError::refused(503, QStringLiteral("Request refused"))},
        {500, huge, AccountsAPIError::refused(500, QStringLiteral("Request refused"))},
        {204, "", AccountsAPIError::invalidPayload()},
        {200, page.left(page.size() / 2), AccountsAPIError::invalidPayload()},
        {200, "null", AccountsAPIError::invalidPayload()},
        {200, R"({"view":{}})", AccountsAPIError::invalidPayload()},
        {200, huge, AccountsAPIError::invalidPayload()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.status << " " << row.body.left(60).toStdString());
        Client client;
        client.fake->answer(row.status, row.body);
        const auto result = await(client.api->state());
        if (!row.error) {
            EXPECT_TRUE(result.ok());
            continue;
        }
        ASSERT_NE(result.error(), nullptr);
        EXPECT_EQ(*result.error(), *row.error);
        // No description may show the token, even when the service's own text contains it.
        EXPECT_FALSE(result.localizedDescription().contains(QStringLiteral("s3cret")));
    }

    // A body cut for size gives invalidPayload under 200 but the generic refusal under 500; an
    // answer that is not HTTP at all gives invalidResponse.
    Client cut;
    cut.fake->answerTooLarge(200);
    EXPECT_EQ(*await(cut.api->state()).error(), AccountsAPIError::invalidPayload());
    cut.fake->answerTooLarge(500);
    EXPECT_EQ(*await(cut.api->state()).error(), AccountsAPIError::refused(500, QStringLiteral("Request refused")));
    cut.fake->answerNotHttp();
    EXPECT_EQ(*await(cut.api->state()).error(), AccountsAPIError::invalidResponse());
}

// A failed exchange becomes transport() with the failure's code, unless the code is the
// transport's cancelled code, which becomes a cancellation instead.
TEST(AccountsAPI, FailedExchangesBecomeTransportErrorsOrCancellation) {
    Client client;
    client.fake->fail(-1004);
    EXPECT_EQ(*await(client.api->state()).error(), AccountsAPIError::transport(-1004));
    client.fake->fail(-1);
    const auto unknown = await(client.api->state());
    EXPECT_EQ(unknown.localizedDescription(), QStringLiteral("The accounts service is unreachable (network code -1)."));
    client.fake->fail(AccountsTransportFailure::kCancelledCode);
    EXPECT_TRUE(await(client.api->state()).isCancelled());

    // Any failure of a call whose caller cancelled is the cancellation.
    const auto cancel = CancelToken::create();
    cancel.cancel();
    client.fake->fail(-1004);
    EXPECT_TRUE(await(client.api->state(cancel)).isCancelled());
}

// With a 0.05 s limit and a hanging fake, the call ends as transport(-1001), the code shown as the
// timeout text. The fake sees exactly one cancellation of the hung exchange.
TEST(AccountsAPI, HungServiceTimesOutWithinTheLimit) {
    Client client(kAddress, 0.05);
    client.fake->hang();
    QElapsedTimer clock;
    clock.start();
    const auto result = await(client.api->state(), 5s);
    ASSERT_NE(result.error(), nullptr);
    EXPECT_EQ(*result.error(), AccountsAPIError::transport(-1001));
    EXPECT_EQ(result.localizedDescription(), QStringLiteral("The accounts service request timed out."));
    EXPECT_LT(clock.elapsed(), 15000) << "the client's own limit, far below the usual 30 s";
    EXPECT_EQ(client.fake->cancelled(), 1);

    // A slow answer inside the limit is the answer.
    Client patient(kAddress, 5);
    // The 30 ms delay is well inside the 5 s limit, so the answer is read and nothing is
    // cancelled. The error comes from the body, not from a timeout.
    patient.fake->answer(200, "{}", 30ms);
    EXPECT_TRUE(await(patient.api->computers()).error() != nullptr); // {} is no computers view
    EXPECT_EQ(patient.fake->cancelled(), 0);
}

// Cancelling the token while the fake hangs must deliver a cancellation with a null error;
// spinUntil runs the event loop until keepResult has stored it.
TEST(AccountsAPI, CancellingTheCallerEndsTheExchange) {
    Client client;
    client.fake->hang();
    const auto cancel = CancelToken::create();
    std::optional<AccountsResult<AccountsPageState>> out;
    test::keepResult(client.api->state(cancel), &out);
    EXPECT_FALSE(out.has_value());
    cancel.cancel();
    ASSERT_TRUE(test::spinUntil([&] { return out.has_value(); }, 5s));
    EXPECT_TRUE(out->isCancelled());
    EXPECT_EQ(out->error(), nullptr);

    // An answer that has arrived stands, whatever the caller does afterwards.
    const auto late = CancelToken::create();
    client.fake->answer(200, test::readFixture(QStringLiteral("page-state.json")));
    const auto answered = await(client.api->state(late));
    late.cancel();
    EXPECT_TRUE(answered.ok());
}

// Dropping the test's only pointer while a call is pending does not destroy the API. The pending
// call keeps it alive until the 20 ms answer is delivered, and after that the weak pointer
// expires.
TEST(AccountsAPI, CallInFlightKeepsAReplacedClientAlive) {
    Client client;
    client.fake->answer(200, test::readFixture(QStringLiteral("page-state.json")), 20ms);
    std::optional<AccountsResult<AccountsPageState>> out;
    test::keepResult(client.api->state(), &out);
    std::weak_ptr<AccountsAPI> watched = client.api;
    client.api.reset();
    EXPECT_FALSE(watched.expired());
    ASSERT_TRUE(test::spinUntil([&] { return out.has_value(); }, 5s));
    EXPECT_TRUE(out->ok());
    EXPECT_TRUE(test::spinUntil([&] { return watched.expired(); }, 10s));
}

} // namespace
} // namespace ombrix
