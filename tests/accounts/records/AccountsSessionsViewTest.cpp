/*
 * Decodes a full sessions reply and a machines reply, checks the fields and derived readings they
 * expose, and lists documents each decoder must refuse. The sessions view keys accounts by name,
 * and each account holds a count, optional last time, sharedWith names and session rows. A session
 * row may carry an away part. A failures list sits beside the accounts, and unknown top-level keys
 * are skipped. The machines view reports a machine as online only for one exact status word.
 */
#include "accounts/records/AccountsSessionsView.h"
#include "accounts/records/AccountsMachinesView.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace ombrix {
namespace {

// The document carries a key the view does not know, an away whose back is null, a session without
// title or resume, and an account with no last time. This way each optional path is taken.
const char* const kSessions = R"({
  "at": 1765700000000, "folders": 3,
  "byAccount": {
    "acc-1": {
      "count": 5, "last": 1765690000000, "sharedWith": [],
      "sessions": [
        {"kind": "claude", "sid": "s1", "title": "Fix the build", "lastActivityAt": 1765690000000,
         "resume": "ombrix run claude --resume s1"},
        {"kind": "codex", "sid": "s2", "cwd": "/home/me/app", "lastActivityAt": 1765680000000,
         "away": {"machine": "Mac mini", "since": 1765681000000, "pending": true, "back": null}}
      ]
    },
    "acc-2": {"count": 0, "sessions": [], "sharedWith": ["other"]}
  },
  "failures": [{"kind": "codex", "error": "unreadable folder"}],
  "later": {"ignored": true}
})";

TEST(AccountsSessionsView, ReadsTheRestingSessionsOfEveryAccount) {
    const auto view = codec::decode<AccountsSessionsView>(kSessions);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->folders, 3);
    ASSERT_EQ(view->byAccount.size(), 2);
    // QMap::value returns a default-built entry for a missing key. The size check above is what
    // guards that this account really exists.
    const auto first = view->byAccount.value("acc-1");
    // The header counts what the service counts, not the rows it sent.
    EXPECT_EQ(first.count, 5);
    ASSERT_EQ(first.sessions.size(), 2);
    EXPECT_EQ(first.sessions[0].displayTitle(), "Fix the build");
    EXPECT_FALSE(first.sessions[0].away);
    EXPECT_EQ(first.sessions[1].displayTitle(), "s2"); // no title: named by its sid
    ASSERT_TRUE(first.sessions[1].away);
    EXPECT_TRUE(first.sessions[1].away->pending);
    // back was null in the document, which reads as an empty optional.
    EXPECT_FALSE(first.sessions[1].away->back);
    // resume was absent from this session, unlike the first one.
    EXPECT_FALSE(first.sessions[1].resume);
    EXPECT_FALSE(view->byAccount.value("acc-2").last);
    // sharedWith holds one name for the second account, even though its session list is empty.
    EXPECT_FALSE(view->byAccount.value("acc-2").sharedWith.isEmpty());

    // Encoding and decoding again must give an equal view. The encoded away must leave back out,
    // rather than write it as null.
    const auto again = codec::decode<AccountsSessionsView>(codec::encode(*view));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *view);
    EXPECT_EQ(codec::toJson(*view)["byAccount"]["acc-1"]["sessions"][1]["away"].count("back"), 0u);
}

TEST(AccountsSessionsView, RefusesRepliesThatBreakTheRules) {
    struct Case {
        const char* why;
        const char* json;
        bool readable;
    };
    // An empty byAccount map is fine. failures, sharedWith, a session's lastActivityAt and an
    // away's pending are all required. folders must be whole, and an account entry cannot be null.
    const Case cases[] = {
        {"empty byAccount", R"({"at": 1, "folders": 0, "byAccount": {}, "failures": []})", true},
        {"failures missing", R"({"at": 1, "folders": 0, "byAccount": {}})", false},
        {"folders fractional", R"({"at": 1, "folders": 1.5, "byAccount": {}, "failures": []})", false},
        {"session without lastActivityAt",
         R"({"at": 1, "folders": 0, "failures": [], "byAccount": {"a": {"count": 1, "sharedWith": [],
             "sessions": [{"kind": "claude", "sid": "s"}]}}})",
         false},
        {"away without pending",
         R"({"at": 1, "folders": 0, "failures": [], "byAccount": {"a": {"count": 1, "sharedWith": [],
             "sessions": [{"kind": "claude", "sid": "s", "lastActivityAt": 2,
                           "away": {"machine": "m", "since": 1}}]}}})",
         false},
        {"sharedWith missing",
         R"({"at": 1, "folders": 0, "failures": [], "byAccount": {"a": {"count": 0, "sessions": []}}})", false},
        {"null account entry", R"({"at": 1, "folders": 0, "failures": [], "byAccount": {"a": null}})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codec::decode<AccountsSessionsView>(c.json).has_value(), c.readable) << c.why;
}

TEST(AccountsMachinesView, ReadsMachinesAndOnlyOnlineCanBePicked) {
    const auto view = codec::decode<AccountsMachinesView>(R"({"pulled": true, "machines": [
        {"name": "Mac mini", "status": "online", "seenAt": 1765700000000, "base": true, "detail": "desk"},
        {"name": "Laptop", "status": "offline"},
        {"name": "Tower", "status": ""},
        {"name": "Studio", "status": "Online"}]})");
    ASSERT_TRUE(view);
    ASSERT_EQ(view->machines.size(), 4);
    // Only the exact lower-case word counts. An empty status and a capitalised one both read as
    // not online.
    const bool online[] = {true, false, false, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view->machines[i].isOnline(), online[i]) << view->machines[i].name.toStdString();
    // seenAt is optional and was absent for this machine.
    EXPECT_FALSE(view->machines[1].seenAt);

    const auto empty = codec::decode<AccountsMachinesView>(R"({"machines": [], "pulled": false})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->machines.isEmpty());
    // pulled is required even when the list is empty, and each machine needs a status.
    EXPECT_FALSE(codec::decode<AccountsMachinesView>(R"({"machines": []})"));
    EXPECT_FALSE(codec::decode<AccountsMachinesView>(R"({"machines": [{"name": "x"}], "pulled": false})"));
}

} // namespace
} // namespace ombrix
