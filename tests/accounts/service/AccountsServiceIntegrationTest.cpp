/*
 * Runs the accounts client against local HTTP servers. One test drives every client call against a
 * DemoEngine and checks the replies, the settings that persist and a refusal in the page's
 * language. Another checks that bundled sample data carries a current time. A third alters the
 * token to get a 401 whose text never repeats it. Two tests use an AnsweringHost whose handler
 * returns a canned or deliberately broken reply for each request line, to check how each fault
 * maps to an error, that a time limit or a cancel ends a hang, that connections are reused and
 * that a closed port reads as unreachable.
 */
#include "accounts/service/AccountsAPI.h"

#include "DemoEngine.h"

#include "AccountsTestSupport.h"
#include "AnsweringHost.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>

namespace ombrix {
namespace {

using test::await;
using namespace std::chrono_literals;

using test::DemoEngine;

// The first row's id is reused by the later calls. The engine starts with 12 rows and the final
// forget must leave 11, so forget stays last and nothing before it may change the row count.
TEST(AccountsServiceIntegration, EveryEndpointAnswersTheRealClient) {
    DemoEngine engine;
    // start() yields an optional address; the assert stops the test if the engine gave none.
    const auto address = engine.start();
    ASSERT_TRUE(address);
    // create returns a result whose value is a pointer, held here as a reference for the whole
    // test.
    const auto made = AccountsAPI::create(*address);
    ASSERT_TRUE(made.ok());
    AccountsAPI& api = *made.value();

    const auto page = await(api.state());
    ASSERT_TRUE(page.ok()) << page.localizedDescription().toStdString();
    EXPECT_EQ(page.value().view.rows.size(), 12);
    const QString id = page.value().view.rows.at(0).id;

    EXPECT_TRUE(await(api.refresh()).ok());
    EXPECT_TRUE(await(api.sessions()).ok());
    // The '+' in the new name checks that the text survives the request body unaltered: the first
    // row must come back with exactly this name.
    const auto renamed = await(api.rename(id, QStringLiteral("Renamed + kept")));
    ASSERT_TRUE(renamed.ok());
    EXPECT_TRUE(renamed.value().ok);
    EXPECT_EQ(renamed.value().view.rows.at(0).name, QStringLiteral("Renamed + kept"));
    const auto read = await(api.verb(QStringLiteral("read"), id));
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(read.value().ok);
    // The exchange succeeds while the engine's reply has ok false, so the transport outcome and
    // the service's verdict are checked separately.
    const auto credit = await(api.verb(QStringLiteral("reset-credit"), id));
    ASSERT_TRUE(credit.ok());
    EXPECT_FALSE(credit.value().ok);

    const auto hidden = await(api.setEmailsHidden(true));
    ASSERT_TRUE(hidden.ok());
    EXPECT_TRUE(hidden.value().emailsHidden);
    const auto sounds = await(api.sounds(false));
    ASSERT_TRUE(sounds.ok());
    EXPECT_FALSE(sounds.value().sounds);
    EXPECT_TRUE(await(api.notifyOnce(true)).ok());
    const auto filter = await(api.kindFilter(QStringLiteral("codex")));
    ASSERT_TRUE(filter.ok());
    EXPECT_EQ(filter.value().kindFilter, QStringLiteral("codex"));
    // std::nullopt clears the filter; the reply must then hold no value at all, not an empty
    // string.
    const auto cleared = await(api.kindFilter(std::nullopt));
    ASSERT_TRUE(cleared.ok());
    EXPECT_FALSE(cleared.value().kindFilter.has_value());
    const auto priority = await(api.priorityProject(QStringLiteral("/home/me/app")));
    ASSERT_TRUE(priority.ok());
    EXPECT_EQ(priority.value().priorityProject, QStringLiteral("/home/me/app"));
    const auto rotation = await(api.rotation(QStringLiteral("codex"), false));
    ASSERT_TRUE(rotation.ok());
    // QMap::value with a default of true means the check also fails if the reply lacks the codex
    // key.
    EXPECT_EQ(rotation.value().rotation.value(QStringLiteral("codex"), true), false);

    // The settings stay changed for the next page.
    const auto after = await(api.state());
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after.value().emailsHidden, true);
    EXPECT_EQ(after.value().sounds, false);
    EXPECT_EQ(after.value().priorityProject, QStringLiteral("/home/me/app"));

    EXPECT_TRUE(await(api.switchSession({QStringLiteral("claude"), 1, {}, {}, id})).ok());
    EXPECT_TRUE(
        await(api.controlSession({QStringLiteral("claude"), 1, id, QStringLiteral("s"), QStringLiteral("stop")})).ok());
    EXPECT_TRUE(await(api.installCli()).ok());
    EXPECT_TRUE(await(api.startLogin({QStringLiteral("claude"), QString(), QStringLiteral("browser")})).ok());
    // An id the engine does not know; polling it succeeds with an empty optional.
    const auto phase = await(api.login(QStringLiteral("none")));
    ASSERT_TRUE(phase.ok());
    EXPECT_FALSE(phase.value().has_value());
    EXPECT_TRUE(await(api.cancelLogin(QStringLiteral("none"))).ok());
    EXPECT_TRUE(await(api.openUrl(QStringLiteral("https://example.org/?a=b+c"))).ok());
    EXPECT_TRUE(await(api.openTerminal({QStringLiteral("claude"), QString(), {}})).ok());
    const auto machines = await(api.machines(true));
    ASSERT_TRUE(machines.ok());
    EXPECT_TRUE(machines.value().pulled);
    // A move request built from its From alternative, then used both to plan and to start the
    // move.
    const AccountsMoveAsk ask(
        AccountsMoveAsk::From{QStringLiteral("claude"), QStringLiteral("s1"), QStringLiteral("mini")});
    EXPECT_TRUE(await(api.movePlan(ask)).ok());
    EXPECT_TRUE(await(api.startMove(ask)).ok());
    const auto move = await(api.move(QStringLiteral("none")));
    ASSERT_TRUE(move.ok());
    EXPECT_FALSE(move.value().has_value());
    EXPECT_TRUE(await(api.computers()).ok());
    EXPECT_TRUE(await(api.startLink(std::nullopt)).ok());
    const auto link = await(api.link(QStringLiteral("none")));
    ASSERT_TRUE(link.ok());
    EXPECT_FALSE(link.value().has_value());
    EXPECT_TRUE(await(api.cancelLink(QStringLiteral("none"))).ok());
    EXPECT_TRUE(await(api.forgetComputer(QStringLiteral("mini"))).ok());
    EXPECT_TRUE(await(api.startDaemon()).ok());
    // Unlike machines(true) above, the fleet reply must not be marked pulled.
    const auto fleet = await(api.fleet());
    ASSERT_TRUE(fleet.ok());
    EXPECT_FALSE(fleet.value().pulled);
    // The demonstration engine opens no terminal: its refusal reaches the client in the page's language.
    const auto opened = await(api.openSession({QStringLiteral("studio/s-201"), {}}));
    // The call itself fails, and its description must start with the engine's French message.
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.localizedDescription().startsWith("Le moteur de démonstration ne peut pas faire cela"))
        << opened.localizedDescription().toStdString();
    EXPECT_TRUE(await(api.closeSession(QStringLiteral("mini:s1"))).ok());
    EXPECT_TRUE(await(api.ready()).ok());
    EXPECT_TRUE(await(api.installReady({QStringLiteral("git"), {}})).ok());

    const auto forgotten = await(api.verb(QStringLiteral("forget"), id));
    ASSERT_TRUE(forgotten.ok());
    EXPECT_EQ(forgotten.value().view.rows.size(), 11);
}

// Scenario::Bundled serves the shipped sample data instead of the default scenario.
TEST(AccountsServiceIntegration, BundledSampleDataIsARecentReadablePage) {
    DemoEngine engine(DemoEngine::Scenario::Bundled);
    const auto address = engine.start();
    ASSERT_TRUE(address);
    const auto made = AccountsAPI::create(*address);
    ASSERT_TRUE(made.ok());
    const auto page = await(made.value()->state());
    ASSERT_TRUE(page.ok()) << page.localizedDescription().toStdString();
    EXPECT_FALSE(page.value().view.rows.isEmpty());
    // Sample times are stamped when they are sent, so the reading is fresh whenever the demonstration runs.
    EXPECT_LT(std::abs(page.value().view.at - double(QDateTime::currentMSecsSinceEpoch())), 60000.0);
}

TEST(AccountsServiceIntegration, WrongTokenIsRefusedWithoutShowingIt) {
    DemoEngine engine;
    const auto address = engine.start();
    ASSERT_TRUE(address);
    // The token is whatever follows the first '=' in the ready URL's query: for a query "t=abc" it
    // is "abc", and the wrong address then carries "notabc".
    const QString token = engine.ready->query().section(QLatin1Char('='), 1);
    QString wrong = *address;
    wrong.replace(token, QStringLiteral("not") + token);
    const auto made = AccountsAPI::create(wrong);
    ASSERT_TRUE(made.ok());
    const auto result = await(made.value()->state());
    ASSERT_NE(result.error(), nullptr);
    EXPECT_EQ(result.error()->kind(), AccountsAPIError::Kind::Refused);
    EXPECT_EQ(result.error()->status(), 401);
    // Even in a refusal, the genuine token text must not appear in the message.
    EXPECT_FALSE(result.localizedDescription().contains(token));
}

// Builds a raw HTTP/1.1 reply with a Content-Length counted from the body. Extra header lines must
// end in CRLF. For example, "200 OK" with body "{}" gives "HTTP/1.1 200 OK\r\nContent-Length:
// 2\r\n\r\n{}".
QByteArray response(const QByteArray& status, const QByteArray& body, const QByteArray& extra = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" +
           body;
}

TEST(AccountsServiceIntegration, MisbehavingServiceGivesTheRightErrors) {
    // Besides what the real engine answers: hanging, redirecting, cutting a body short, talking nonsense.
    test::AnsweringHost server([](const test::AnsweringHost::Request& request) -> test::AnsweringHost::Answer {
        // Routing looks only at the request line: the head up to its first carriage return.
        const QByteArray line = request.head.left(request.head.indexOf('\r'));
        // An empty answer sends nothing back, so only the client's own limit or a cancel can end
        // the exchange.
        if (line.contains("/api/accounts/ready"))
            return {}; // hangs
        if (line.contains("/api/accounts/computers"))
            return {response("302 Found", "", "Location: http://127.0.0.1:9/api/accounts/computers\r\n")};
        // Content-Length promises 1000 bytes but only a few follow, so the body is cut short.
        if (line.contains("/api/accounts/sessions"))
            return {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{\"at\":1", true};
        // A body of 17 MiB of spaces followed by "{}", which the client must reject as an invalid
        // payload.
        if (line.contains("/api/accounts/fleet"))
            return {response("200 OK", QByteArray(17 * 1024 * 1024, ' ') + "{}")};
        // No status line at all; the client must report this as a transport error.
        if (line.contains("/api/accounts/machines"))
            return {"this is not HTTP at all\r\n\r\n", true};
        // The "why" text holds "a+b", which is the token in the address, so the client must redact
        // it from the message.
        if (line.contains("/api/accounts/link"))
            return {response("404 Not Found", R"({"why":"Nothing with a+b"})", "Content-Type: application/json\r\n")};
        // Every other path gets an HTML 500, whose body must not become the message.
        return {response("500 Internal Server Error", "<html><body><h1>Oops</h1></body></html>",
                         "Content-Type: text/html\r\n")};
    });
    // %2B encodes '+', so the token the host receives is a+b.
    const QString address = QStringLiteral("http://127.0.0.1:%1/?t=a%2Bb").arg(server.port());
    // The third argument gives this client a limit of 0.5, which must end the hung ready call well
    // under 15 s.
    const auto made = AccountsAPI::create(address, {}, 0.5);
    ASSERT_TRUE(made.ok());
    AccountsAPI& api = *made.value();

    QElapsedTimer clock;
    clock.start();
    const auto hung = await(api.ready());
    ASSERT_NE(hung.error(), nullptr);
    // A hang ends as a transport error with code -1001, not as a refusal.
    EXPECT_EQ(*hung.error(), AccountsAPIError::transport(-1001));
    EXPECT_LT(clock.elapsed(), 15000) << "the client's own limit, far below the usual 30 s";

    // The caller's cancel ends a hung exchange as a cancellation, not as a failure.
    const auto cancel = CancelToken::create();
    std::optional<AccountsResult<AccountsReadyView>> cancelled;
    // keepResult stores the task's result in cancelled when it ends. The timer cancels after 50
    // ms, and the spin allows up to 10 s for that result to arrive.
    test::keepResult(api.ready(cancel), &cancelled);
    QTimer::singleShot(50, [cancel] { cancel.cancel(); });
    ASSERT_TRUE(test::spinUntil([&] { return cancelled.has_value(); }, 10s));
    EXPECT_TRUE(cancelled->isCancelled());

    // The other faults are judged by a client with the usual time limit: a short one would race the transfer of
    // the oversized answer on a busy machine.
    const auto patientMade = AccountsAPI::create(address, {});
    ASSERT_TRUE(patientMade.ok());
    AccountsAPI& patient = *patientMade.value();
    // The 302 is not followed to port 9: a redirect counts as a refusal with the generic text, as
    // the HTML 500 does.
    EXPECT_EQ(*await(patient.computers()).error(), AccountsAPIError::refused(302, QStringLiteral("Request refused")));
    EXPECT_EQ(*await(patient.state()).error(), AccountsAPIError::refused(500, QStringLiteral("Request refused")));
    EXPECT_EQ(*await(patient.link(QStringLiteral("x"))).error(),
              AccountsAPIError::refused(404, QStringLiteral("Nothing with [redacted]")));
    EXPECT_EQ(*await(patient.fleet()).error(), AccountsAPIError::invalidPayload());
    const auto cut = await(patient.sessions());
    ASSERT_NE(cut.error(), nullptr);
    EXPECT_EQ(cut.error()->kind(), AccountsAPIError::Kind::Transport);
    const auto nonsense = await(patient.machines());
    ASSERT_NE(nonsense.error(), nullptr);
    EXPECT_EQ(nonsense.error()->kind(), AccountsAPIError::Kind::Transport);

    // The token arrives as written, "+" encoded; nothing else carries it and no cookie is sent.
    ASSERT_FALSE(server.requests.isEmpty());
    // Covers every request the host saw, including the hung and cancelled ones.
    for (const test::AnsweringHost::Request& request : server.requests) {
        const QByteArray& head = request.head;
        EXPECT_TRUE(head.contains("?t=a%2Bb")) << head.toStdString();
        EXPECT_FALSE(head.toLower().contains("cookie")) << head.toStdString();
        EXPECT_TRUE(head.contains("Accept: application/json")) << head.toStdString();
    }
}

TEST(AccountsServiceIntegration, ConnectionsAreReusedAndADeadServiceIsUnreachable) {
    test::AnsweringHost server([](const test::AnsweringHost::Request&) -> test::AnsweringHost::Answer {
        // Every request gets the same small JSON reply, so each ready call succeeds.
        return {response("200 OK", R"({"missing":[]})")};
    });
    const auto made = AccountsAPI::create(QStringLiteral("http://127.0.0.1:%1/?t=x").arg(server.port()));
    ASSERT_TRUE(made.ok());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(await(made.value()->ready()).ok());
    // Five sequential calls must share one TCP connection.
    EXPECT_EQ(server.connections, 1);

    // Listening and then closing leaves a port with no listener, so a connection there is refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    const auto dead = AccountsAPI::create(QStringLiteral("http://127.0.0.1:%1/?t=x").arg(port));
    const auto result = await(dead.value()->ready());
    ASSERT_NE(result.error(), nullptr);
    // The refused connection becomes transport code -1004, and the description names the service
    // as unreachable along with that code.
    EXPECT_EQ(*result.error(), AccountsAPIError::transport(-1004));
    EXPECT_EQ(result.localizedDescription(),
              QStringLiteral("The accounts service is unreachable (network code -1004)."));
}

} // namespace
} // namespace ombrix
