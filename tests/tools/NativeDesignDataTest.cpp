/*
 * Tests NativeDesignData, which turns a page state and one fixed moment into canned reply bodies
 * for the accounts API paths, along with named login, link and move samples, a move plan, a
 * refused plan and a failed-reading variant of the state. Reply bodies are decoded back through
 * codec::decode into their view records, so the tests check the content rather than the bytes.
 * NativeMachine decoding is checked against the two reports it requires.
 */
#include "tools/NativeDesignData.h"
#include "accounts/records/AccountsComputersView.h"
#include "accounts/records/AccountsFleetView.h"
#include "accounts/records/AccountsMachinesView.h"
#include "accounts/records/AccountsReadyView.h"
#include "foundation/RecordCodec.h"
#include "support/TestSupport.h"
#include "tools/NativeMachine.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace ombrix {
namespace {

// A fixed timestamp in milliseconds. Every sample time is an offset from it, so the expected times
// are exact.
constexpr double kNow = 1'765'700'000'000;

// If the fixture fails to decode, the failure is recorded and a default state is returned, so the
// test goes on to report more.
AccountsPageState pageState() {
    const QByteArray bytes = test::readFixture(QStringLiteral("design/state.json"));
    auto state = codec::decode<AccountsPageState>(bytes.toStdString());
    EXPECT_TRUE(state);
    return state.value_or(AccountsPageState{});
}

// Decodes a reply body into T. The body is printed on failure, and a default T is returned so
// later checks still run.
template <typename T>
T decoded(const QByteArray& body) {
    auto value = codec::decode<T>(body.toStdString());
    EXPECT_TRUE(value) << body.toStdString();
    return value.value_or(T{});
}

// Takes the name half of each name and sample pair, in order.
QStringList names(const auto& list) {
    QStringList out;
    for (const auto& entry : list)
        out << entry.first;
    return out;
}

TEST(NativeDesignData, RepliesAnswerFivePathsThatReadAsTheirRecords) {
    const AccountsPageState state = pageState();
    const NativeDesignData data = NativeDesignData::build(state, kNow);

    // Exactly these five paths have replies, and no others.
    EXPECT_EQ(data.replies.keys(), (QList<QString>{"/api/accounts", "/api/accounts/computers", "/api/accounts/fleet",
                                                   "/api/accounts/machines", "/api/accounts/ready"}));
    // The accounts reply decodes back to a state equal to the input.
    EXPECT_EQ(decoded<AccountsPageState>(data.replies.value("/api/accounts")), state);

    const auto computers = decoded<AccountsComputersView>(data.replies.value("/api/accounts/computers"));
    ASSERT_EQ(computers.computers.size(), 1);
    EXPECT_EQ(computers.computers[0].machineId, "design-mini");

    const auto machines = decoded<AccountsMachinesView>(data.replies.value("/api/accounts/machines"));
    ASSERT_EQ(machines.machines.size(), 1);
    EXPECT_EQ(machines.machines[0].name, "Mac mini");
    // Machine and session times are set to the build moment itself.
    EXPECT_EQ(machines.machines[0].seenAt, kNow);

    const auto fleet = decoded<AccountsFleetView>(data.replies.value("/api/accounts/fleet"));
    ASSERT_EQ(fleet.machines.size(), 2);
    EXPECT_EQ(fleet.machines[0].name, "MacBook");
    EXPECT_EQ(fleet.machines[0].here, true);
    // The second fleet machine has here either absent or false.
    EXPECT_FALSE(fleet.machines[1].here.value_or(false));
    ASSERT_EQ(fleet.sessions.size(), 2);
    EXPECT_EQ(fleet.sessions[0].title, "Ombrix");
    EXPECT_EQ(fleet.sessions[1].title, QStringLiteral("Pélin V2"));
    EXPECT_EQ(fleet.sessions[1].target, "mini:claude/design-pelin");
    for (const auto& session : fleet.sessions)
        EXPECT_EQ(session.lastActivityAt, kNow);

    const auto ready = decoded<AccountsReadyView>(data.replies.value("/api/accounts/ready"));
    ASSERT_EQ(ready.missing.size(), 3);
    EXPECT_EQ(ready.missing[1].need, "account");
    EXPECT_EQ(ready.missing[1].kind, QStringLiteral("claude"));

    // Bodies are compact JSON, as the service writes them.
    EXPECT_FALSE(data.replies.value("/api/accounts/ready").contains('\n'));
}

// The samples are compared by name in order, so the order of each list is part of what build
// promises.
TEST(NativeDesignData, SamplesAreNamedInOrderAndTimedFromOneMoment) {
    const NativeDesignData data = NativeDesignData::build(pageState(), kNow);
    EXPECT_EQ(names(data.logins), (QStringList{"login", "login-code", "login-done", "login-error"}));
    EXPECT_EQ(names(data.links),
              (QStringList{"link", "link-done", "link-waiting", "link-expired", "link-error", "link-partial"}));
    EXPECT_EQ(names(data.moves), (QStringList{"move-running", "move-done", "move-ordered", "move-partial"}));

    const LoginPhase& code = data.logins[1].second;
    ASSERT_TRUE(code.ticket);
    EXPECT_EQ(code.ticket->code, "QRST-UVWX");
    EXPECT_TRUE(code.ticket->url.startsWith("https://"));
    // The ticket expires at kNow + 600,000 ms, which is ten minutes later; the first link sample
    // expires at the same moment.
    EXPECT_EQ(code.ticket->expiresAt, kNow + 600'000);
    EXPECT_EQ(data.logins[2].second.id, QStringLiteral("claude:design"));
    EXPECT_TRUE(data.logins[2].second.who->endsWith("@example.org"));
    EXPECT_EQ(data.links[0].second.expiresAt, kNow + 600'000);
    EXPECT_EQ(data.links[5].second.both, false);
    EXPECT_EQ(data.links[3].second.expired, true);

    ASSERT_TRUE(data.plan.plan);
    EXPECT_TRUE(data.plan.ok);
    EXPECT_EQ(data.plan.plan->mode, 0);
    EXPECT_EQ(data.plan.plan->carries.transcriptBytes, 245760);
    EXPECT_EQ(data.plan.plan->carries.files, 3);
    EXPECT_EQ(data.plan.plan->to.name, "Mac mini");

    ASSERT_TRUE(data.moves[0].second.steps);
    EXPECT_EQ(data.moves[0].second.steps->size(), 2);
    ASSERT_TRUE(data.moves[3].second.result);
    EXPECT_EQ(data.moves[3].second.result->unsettled, true);

    // refusedPlan does not depend on build: it is not ok, its code is "offline", and it carries no
    // plan.
    const AccountsMovePlanView refused = NativeDesignData::refusedPlan();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.code, QStringLiteral("offline"));
    EXPECT_FALSE(refused.plan);
}

TEST(NativeDesignData, FailedReadingChangesOnlyTheFirstRowWithTheId) {
    AccountsPageState state = pageState();
    ASSERT_GE(state.view.rows.size(), 3);
    // A second row with the first one's id: only the first changes.
    state.view.rows[2].id = state.view.rows[0].id;
    const QString id = state.view.rows[0].id;

    const AccountsPageState failed = NativeDesignData::failedReading(state, id, kNow);
    const AccountView& row = failed.view.rows[0];
    EXPECT_TRUE(row.stale);
    // The changed row reads as two hours old (7,200,000 ms). Its failure was one minute ago
    // (60,000 ms) and began ten minutes ago (600,000 ms).
    EXPECT_EQ(row.readAt, kNow - 7'200'000);
    EXPECT_EQ(row.ageMs, 7'200'000);
    ASSERT_TRUE(row.failure);
    EXPECT_EQ(row.failure->at, kNow - 60'000);
    EXPECT_EQ(row.failure->since, kNow - 600'000);
    EXPECT_EQ(row.failure->message, QStringLiteral("Le service n'a pas répondu."));
    // Every other row, including the duplicate at index 2, stays equal to its input.
    for (qsizetype i = 1; i < state.view.rows.size(); ++i)
        EXPECT_EQ(failed.view.rows[i], state.view.rows[i]) << i;

    // With an id that no row has, the result equals the input state.
    EXPECT_EQ(NativeDesignData::failedReading(state, QStringLiteral("nobody"), kNow), state);
}

TEST(NativeMachine, BothReportsAreRequiredAndOtherKeysIgnored) {
    const std::string agents = test::readFixture(QStringLiteral("design/agents.json")).toStdString();
    const std::string waiting = R"({"at":1,"daemon":true,"sessions":[]})";
    struct Case {
        const char* name;
        std::string json;
        bool readable;
    };
    // Both agents and waiting must be present, and waiting must not be null. Unknown keys are
    // ignored, and a top-level array is refused.
    const std::vector<Case> cases = {
        {"both", R"({"agents":)" + agents + R"(,"waiting":)" + waiting + "}", true},
        {"extra keys", R"({"agents":)" + agents + R"(,"waiting":)" + waiting + R"(,"more":[1,2]})", true},
        {"no waiting", R"({"agents":)" + agents + "}", false},
        {"null waiting", R"({"agents":)" + agents + R"(,"waiting":null})", false},
        {"no agents", R"({"waiting":)" + waiting + "}", false},
        {"not an object", "[]", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codec::decode<NativeMachine>(c.json).has_value(), c.readable) << c.name;
}

} // namespace
} // namespace ombrix
