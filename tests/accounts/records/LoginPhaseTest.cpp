/*
 * Checks how LoginPhase maps its phase text to an enum and which phases count as pending, and how
 * login tickets decode. It also checks how AccountsReadyView reads its list of needs. Unknown
 * words map to an Other value rather than making decoding fail.
 */
#include "accounts/records/LoginPhase.h"
#include "accounts/records/AccountsReadyView.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

TEST(LoginPhase, PhaseWordsAndWhichArePending) {
    using Phase = LoginPhase::Phase;
    struct Case {
        const char* word;
        Phase phase;
        bool pending;
    };
    // Matching is case-sensitive, so Done maps to Other. Only starting, waiting and ticket are
    // pending, while done, error and unknown words are not.
    const Case cases[] = {
        {"starting", Phase::Starting, true}, {"waiting", Phase::Waiting, true}, {"ticket", Phase::Ticket, true},
        {"done", Phase::Done, false},        {"error", Phase::Error, false},    {"Done", Phase::Other, false},
        {"linking", Phase::Other, false},
    };
    for (const auto& c : cases) {
        LoginPhase phase;
        phase.phase = c.word;
        EXPECT_EQ(phase.phaseWord(), c.phase) << c.word;
        EXPECT_EQ(phase.isPending(), c.pending) << c.word;
    }
}

TEST(LoginPhase, ReadsTicketsAndRefusesBrokenOnes) {
    // A ticket needs only its url. code and expiresAt are optional and read as empty when absent.
    const auto bare = codec::decode<LoginPhase>(R"({"phase": "ticket", "ticket": {"url": "https://x.test/device"}})");
    ASSERT_TRUE(bare);
    ASSERT_TRUE(bare->ticket);
    EXPECT_FALSE(bare->ticket->code);
    EXPECT_FALSE(bare->ticket->expiresAt);

    // A null command and text read as empty optionals. The record round-trips to an equal value.
    const auto done = codec::decode<LoginPhase>(
        R"({"phase": "done", "who": "me@example.test", "id": "acc-1", "command": null, "text": null})");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->id, QStringLiteral("acc-1"));
    EXPECT_FALSE(done->command);
    EXPECT_EQ(codec::decode<LoginPhase>(codec::encode(*done)), done);

    // Refused cases: a ticket without url, a document without phase, and an expiresAt given as
    // text.
    const char* unreadable[] = {
        R"({"phase": "ticket", "ticket": {"code": "ABCD"}})",
        R"({"ticket": {"url": "u"}})",
        R"({"phase": "ticket", "ticket": {"url": "u", "expiresAt": "soon"}})",
    };
    for (const char* json : unreadable)
        EXPECT_FALSE(codec::decode<LoginPhase>(json)) << json;
}

TEST(AccountsReadyView, ReadsNeedsWithNeutralReadingForUnknownWords) {
    // An empty missing list means ready. The list itself is required, and each entry requires
    // need.
    const auto ready = codec::decode<AccountsReadyView>(R"({"missing": []})");
    ASSERT_TRUE(ready);
    EXPECT_TRUE(ready->isReady());
    EXPECT_FALSE(codec::decode<AccountsReadyView>(R"({})"));
    EXPECT_FALSE(codec::decode<AccountsReadyView>(R"({"missing": [{"kind": "claude"}]})"));

    const auto view = codec::decode<AccountsReadyView>(R"({"missing": [
        {"need": "daemon"}, {"need": "git"}, {"need": "cli"}, {"need": "account", "kind": "claude"},
        {"need": "account"}, {"need": "link"}, {"need": "Git"}, {"need": "wifi", "kind": "codex"}]})");
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isReady());
    using Need = AccountsReadyNeed::Need;
    // Unknown or differently cased words, such as Git, read as Other. kind is optional and present
    // only where the document gives it.
    const Need expected[] = {Need::Daemon,  Need::Git,  Need::Cli,   Need::Account,
                             Need::Account, Need::Link, Need::Other, Need::Other};
    ASSERT_EQ(view->missing.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < view->missing.size(); ++i)
        EXPECT_EQ(view->missing[i].needWord(), expected[i]) << view->missing[i].need.toStdString();
    EXPECT_EQ(view->missing[3].kind, QStringLiteral("claude"));
    EXPECT_FALSE(view->missing[4].kind);
}

} // namespace
} // namespace ombrix
