/*
 * Exercises AccountsAPI against FakeAccountsTransport, which records each request and replays
 * answers queued with answer(). A table calls each endpoint once and checks its method, its path,
 * its query after the t=tok token item, and its JSON body. Further tests check three things: verbs
 * outside the allowed set never reach the transport; the login, link and move polls read a JSON
 * null as no state; and replies the caller drops need only parse as some JSON value. Each row
 * builds a fresh EndpointClient, so requests() holds only the call under test.
 */
#include "accounts/service/AccountsAPI.h"

#include "AccountsTestSupport.h"
#include "FakeAccountsTransport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace ombrix {
namespace {

using test::await;
using test::FakeAccountsTransport;

// The t=tok item in the base URL's query is what every request's query must begin with, as the
// table's query column assumes.
struct EndpointClient {
    std::shared_ptr<FakeAccountsTransport> fake = std::make_shared<FakeAccountsTransport>();
    std::shared_ptr<AccountsAPI> api =
        AccountsAPI::create(QStringLiteral("http://127.0.0.1:4555/?t=tok"), fake).value();
};

// Starts one call and lets it end; the request it made is what the table checks.
template <typename T>
void finish(AccountsTask<T> task) {
    // The result is thrown away. Awaiting drives the task to its end, so the fake has recorded the
    // request before the row's checks run.
    await(std::move(task));
}

// An empty cli string is still sent: it shows up as cli= in the move-plan query and as "cli":"" in
// the move body. kToAskWithoutCli leaves cli unset, and there the field is left out entirely.
const AccountsMoveAsk kToAsk = AccountsMoveAsk(
    AccountsMoveAsk::To{QStringLiteral("claude"), QStringLiteral("s1"), QStringLiteral("mini"), QStringLiteral("")});
const AccountsMoveAsk kToAskWithoutCli =
    AccountsMoveAsk(AccountsMoveAsk::To{QStringLiteral("claude"), QStringLiteral("s1"), QStringLiteral("mini"), {}});
// The From form sends from instead of to and carries no cli field.
const AccountsMoveAsk kFromAsk =
    AccountsMoveAsk(AccountsMoveAsk::From{QStringLiteral("codex"), QStringLiteral("s2"), QStringLiteral("studio")});

// Move-plan query items are expected in alphabetical order after the token. Unset optionals are
// told apart from empty strings: kind filter and priority send null for none but "" for empty,
// while start link sends {} for both none and empty and keeps a lone space.
TEST(AccountsEndpoints, EachSendsItsMethodPathQueryAndBody) {
    const struct {
        const char* name;
        std::function<void(AccountsAPI&)> call;
        const char* method;
        const char* path;
        const char* query; // after the token item
        const char* body;  // JSON, compared as values; null for a read
    } cases[] = {
        {"state", [](AccountsAPI& a) { finish(a.state()); }, "GET", "/api/accounts", "", nullptr},
        {"refresh", [](AccountsAPI& a) { finish(a.refresh()); }, "POST", "/api/accounts/refresh", "", "{}"},
        {"sessions", [](AccountsAPI& a) { finish(a.sessions()); }, "GET", "/api/accounts/sessions", "", nullptr},
        {"verb", [](AccountsAPI& a) { finish(a.verb(QStringLiteral("reset-credit"), QStringLiteral("acc-1"))); },
         "POST", "/api/accounts/reset-credit", "", R"({"id":"acc-1"})"},
        {"verb read", [](AccountsAPI& a) { finish(a.verb(QStringLiteral("read"), QString())); }, "POST",
         "/api/accounts/read", "", R"({"id":""})"},
        {"privacy", [](AccountsAPI& a) { finish(a.setEmailsHidden(true)); }, "POST", "/api/accounts/privacy", "",
         R"({"hidden":true})"},
        {"rename", [](AccountsAPI& a) { finish(a.rename(QStringLiteral("acc-1"), QStringLiteral(" Work "))); }, "POST",
         "/api/accounts/rename", "", R"({"id":"acc-1","label":" Work "})"},
        {"switch",
         [](AccountsAPI& a) {
             // The switch ask's unset rowId and name fields are left out of the body.
             finish(a.switchSession({QStringLiteral("claude"), 412, {}, {}, QStringLiteral("acc-2")}));
         },
         "POST", "/api/accounts/switch", "", R"({"kind":"claude","holder":412,"to":"acc-2"})"},
        {"switch all",
         [](AccountsAPI& a) {
             finish(a.switchSession({QStringLiteral("claude"), 412, QStringLiteral("acc-1"), QStringLiteral("main"),
                                     QStringLiteral("acc-2")}));
         },
         "POST", "/api/accounts/switch", "",
         R"({"kind":"claude","holder":412,"rowId":"acc-1","name":"main","to":"acc-2"})"},
        {"control",
         [](AccountsAPI& a) {
             // In contrast to the switch rows, QString() fields here are sent as empty strings
             // rather than omitted.
             finish(a.controlSession({QStringLiteral("codex"), 9, QString(), QString(), QStringLiteral("stop")}));
         },
         "POST", "/api/accounts/control", "", R"({"kind":"codex","holder":9,"rowId":"","name":"","verb":"stop"})"},
        {"sounds", [](AccountsAPI& a) { finish(a.sounds(false)); }, "POST", "/api/accounts/sounds", "",
         R"({"on":false})"},
        {"notify", [](AccountsAPI& a) { finish(a.notifyOnce(true)); }, "POST", "/api/accounts/notify", "",
         R"({"on":true})"},
        {"kind filter none", [](AccountsAPI& a) { finish(a.kindFilter(std::nullopt)); }, "POST",
         "/api/accounts/kind-filter", "", R"({"kind":null})"},
        {"kind filter empty", [](AccountsAPI& a) { finish(a.kindFilter(QString())); }, "POST",
         "/api/accounts/kind-filter", "", R"({"kind":""})"},
        {"priority none", [](AccountsAPI& a) { finish(a.priorityProject(std::nullopt)); }, "POST",
         "/api/accounts/priority-project", "", R"({"cwd":null})"},
        {"priority", [](AccountsAPI& a) { finish(a.priorityProject(QStringLiteral("/home/me/app"))); }, "POST",
         "/api/accounts/priority-project", "", R"({"cwd":"/home/me/app"})"},
        {"rotation", [](AccountsAPI& a) { finish(a.rotation(QStringLiteral("codex"), false)); }, "POST",
         "/api/accounts/rotate", "", R"({"kind":"codex","on":false})"},
        {"install cli", [](AccountsAPI& a) { finish(a.installCli()); }, "POST", "/api/accounts/install-cli", "", "{}"},
        {"start login",
         [](AccountsAPI& a) {
             // An empty name is sent as "" rather than dropped.
             finish(a.startLogin({QStringLiteral("claude"), QString(), QStringLiteral("browser")}));
         },
         "POST", "/api/accounts/login", "", R"({"kind":"claude","name":"","how":"browser"})"},
        {"login", [](AccountsAPI& a) { finish(a.login(QStringLiteral("t 1"))); }, "GET", "/api/accounts/login",
         "&id=t%201", nullptr},
        {"cancel login", [](AccountsAPI& a) { finish(a.cancelLogin(QStringLiteral("t1"))); }, "POST",
         "/api/accounts/login/cancel", "", R"({"ticket":"t1"})"},
        {"open url", [](AccountsAPI& a) { finish(a.openUrl(QStringLiteral("https://x.test/a?b=c"))); }, "POST",
         "/api/accounts/open-url", "", R"({"url":"https://x.test/a?b=c"})"},
        {"open terminal",
         [](AccountsAPI& a) {
             // The unset third field of the open-terminal ask is omitted from the body.
             finish(a.openTerminal({QStringLiteral("codex"), QStringLiteral("work"), {}}));
         },
         "POST", "/api/accounts/open-terminal", "", R"({"kind":"codex","name":"work"})"},
        {"machines", [](AccountsAPI& a) { finish(a.machines()); }, "GET", "/api/accounts/machines", "", nullptr},
        {"machines pulled", [](AccountsAPI& a) { finish(a.machines(true)); }, "GET", "/api/accounts/machines",
         "&pull=1", nullptr},
        {"move plan to", [](AccountsAPI& a) { finish(a.movePlan(kToAsk)); }, "GET", "/api/accounts/move-plan",
         "&cli=&kind=claude&sid=s1&to=mini", nullptr},
        {"move plan to without cli", [](AccountsAPI& a) { finish(a.movePlan(kToAskWithoutCli)); }, "GET",
         "/api/accounts/move-plan", "&kind=claude&sid=s1&to=mini", nullptr},
        {"move plan from", [](AccountsAPI& a) { finish(a.movePlan(kFromAsk)); }, "GET", "/api/accounts/move-plan",
         "&from=studio&kind=codex&sid=s2", nullptr},
        {"start move", [](AccountsAPI& a) { finish(a.startMove(kToAsk)); }, "POST", "/api/accounts/move", "",
         R"({"kind":"claude","sid":"s1","to":"mini","cli":""})"},
        {"start move back", [](AccountsAPI& a) { finish(a.startMove(kFromAsk)); }, "POST", "/api/accounts/move", "",
         R"({"kind":"codex","sid":"s2","from":"studio"})"},
        {"move", [](AccountsAPI& a) { finish(a.move(QStringLiteral("m1"))); }, "GET", "/api/accounts/move", "&id=m1",
         nullptr},
        {"computers", [](AccountsAPI& a) { finish(a.computers()); }, "GET", "/api/accounts/computers", "", nullptr},
        {"start link none", [](AccountsAPI& a) { finish(a.startLink(std::nullopt)); }, "POST", "/api/accounts/link", "",
         "{}"},
        {"start link empty", [](AccountsAPI& a) { finish(a.startLink(QString())); }, "POST", "/api/accounts/link", "",
         "{}"},
        {"start link space", [](AccountsAPI& a) { finish(a.startLink(QStringLiteral(" "))); }, "POST",
         "/api/accounts/link", "", R"({"link":" "})"},
        {"link", [](AccountsAPI& a) { finish(a.link(QStringLiteral("l1"))); }, "GET", "/api/accounts/link", "&id=l1",
         nullptr},
        {"cancel link", [](AccountsAPI& a) { finish(a.cancelLink(QStringLiteral("l1"))); }, "POST",
         "/api/accounts/link/cancel", "", R"({"ticket":"l1"})"},
        {"forget computer", [](AccountsAPI& a) { finish(a.forgetComputer(QStringLiteral("mini"))); }, "POST",
         "/api/accounts/computer/forget", "", R"({"name":"mini"})"},
        {"start daemon", [](AccountsAPI& a) { finish(a.startDaemon()); }, "POST", "/api/accounts/daemon/start", "",
         "{}"},
        {"fleet", [](AccountsAPI& a) { finish(a.fleet()); }, "GET", "/api/accounts/fleet", "", nullptr},
        {"fleet pulled", [](AccountsAPI& a) { finish(a.fleet(true)); }, "GET", "/api/accounts/fleet", "&pull=1",
         nullptr},
        {"open session",
         [](AccountsAPI& a) {
             finish(a.openSession({QStringLiteral("mini:s1"), QStringLiteral("lanterm")}));
         },
         "POST", "/api/accounts/fleet/open", "", R"({"target":"mini:s1","terminal":"lanterm"})"},
        {"close session", [](AccountsAPI& a) { finish(a.closeSession(QStringLiteral("mini:s1"))); }, "POST",
         "/api/accounts/fleet/close", "", R"({"target":"mini:s1"})"},
        {"ready", [](AccountsAPI& a) { finish(a.ready()); }, "GET", "/api/accounts/ready", "", nullptr},
        {"install ready",
         [](AccountsAPI& a) {
             // The unset second field is omitted, leaving only what.
             finish(a.installReady({QStringLiteral("git"), {}}));
         },
         "POST", "/api/accounts/ready/install", "", R"({"what":"git"})"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EndpointClient client;
        row.call(*client.api);
        // Exactly one request is expected per row, so no call may retry or send a follow-up.
        ASSERT_EQ(client.fake->requests().size(), 1);
        const auto& sent = client.fake->last();
        EXPECT_EQ(sent.method, QByteArray(row.method));
        EXPECT_EQ(sent.url.path(), QString::fromUtf8(row.path));
        // FullyEncoded keeps percent escapes, so expected queries are written encoded, as in
        // id=t%201 for "t 1".
        EXPECT_EQ(sent.url.query(QUrl::FullyEncoded).toUtf8(), "t=tok" + QByteArray(row.query));
        // Reads carry no body at all, not even an empty one.
        if (!row.body) {
            EXPECT_FALSE(sent.body.has_value());
            continue;
        }
        ASSERT_TRUE(sent.body.has_value());
        // Both sides are parsed before comparing, so key order and spacing do not matter, but a
        // null field must still be present to match.
        EXPECT_EQ(codec::Json::parse(sent.body->toStdString()), codec::Json::parse(row.body));
    }
}

// A verb must match an allowed spelling exactly. Other cases, underscores, surrounding spaces,
// path segments, empty text and unknown words all fail with invalidRequest, and nothing is
// recorded by the transport.
TEST(AccountsEndpoints, VerbsOutsideTheFourAreRefusedBeforeSending) {
    for (const char* verb : {"READ", "Use", "reset_credit", "", "read ", " forget", "forget/../read", "delete"}) {
        EndpointClient client;
        const auto result = await(client.api->verb(QString::fromUtf8(verb), QStringLiteral("acc-1")));
        ASSERT_NE(result.error(), nullptr) << verb;
        EXPECT_EQ(*result.error(), AccountsAPIError::invalidRequest()) << verb;
        EXPECT_TRUE(client.fake->requests().isEmpty()) << verb;
    }
}

// A poll reply of null is ok with no value, and {"phase":"waiting"} is ok with a value. An empty
// body, an empty object or an array fails with invalidPayload.
TEST(AccountsEndpoints, PollsReadNullAsNoState) {
    const struct {
        const char* body;
        bool ok;
        bool present;
    } cases[] = {
        {"null", true, false},
        {"", false, false},
        {"{}", false, false},
        {"[]", false, false},
        {R"({"phase":"waiting"})", true, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.body);
        EndpointClient client;
        // One queued answer for each of the three polls below.
        client.fake->answer(200, row.body);
        client.fake->answer(200, row.body);
        client.fake->answer(200, row.body);
        const auto login = await(client.api->login(QStringLiteral("t")));
        const auto link = await(client.api->link(QStringLiteral("t")));
        const auto move = await(client.api->move(QStringLiteral("t")));
        EXPECT_EQ(login.ok(), row.ok);
        EXPECT_EQ(link.ok(), row.ok);
        EXPECT_EQ(move.ok(), row.ok);
        if (!row.ok) {
            EXPECT_EQ(*login.error(), AccountsAPIError::invalidPayload());
            EXPECT_EQ(*link.error(), AccountsAPIError::invalidPayload());
            EXPECT_EQ(*move.error(), AccountsAPIError::invalidPayload());
            continue;
        }
        EXPECT_EQ(login.value().has_value(), row.present);
        EXPECT_EQ(link.value().has_value(), row.present);
        EXPECT_EQ(move.value().has_value(), row.present);
    }
}

// Dropped replies accept any parseable JSON, scalars and null included. They fail with
// invalidPayload only when the body is empty or is not JSON, such as a bare word or an unclosed
// brace.
TEST(AccountsEndpoints, DroppedRepliesNeedOnlySomeJsonValue) {
    const struct {
        const char* body;
        bool ok;
    } cases[] = {
        {"{}", true},        {"[]", true}, {"null", true},  {"true", true}, {"3.5", true},
        {R"("done")", true}, {"", false},  {"done", false}, {"{", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.body);
        EndpointClient client;
        // Five answers, one for each of the five calls below.
        for (int i = 0; i < 5; ++i)
            client.fake->answer(200, row.body);
        const QList<AccountsResult<AccountsDropped>> results = {
            await(client.api->cancelLogin(QStringLiteral("t"))),
            await(client.api->openUrl(QStringLiteral("https://x.test"))),
            await(client.api->openTerminal({QStringLiteral("claude"), QString(), QStringLiteral("lanterm")})),
            await(client.api->cancelLink(QStringLiteral("t"))),
            await(client.api->openSession({QStringLiteral("m:s"), {}})),
        };
        for (const auto& result : results) {
            EXPECT_EQ(result.ok(), row.ok);
            if (!row.ok) {
                EXPECT_EQ(*result.error(), AccountsAPIError::invalidPayload());
            }
        }
    }
}

} // namespace
} // namespace ombrix
