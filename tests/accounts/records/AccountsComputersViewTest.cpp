/*
 * Checks that codec::decode reads the computers view, the link state and the fleet view from JSON
 * only when every required field is present with the right type. Optional fields stay absent
 * rather than being defaulted, and an encode followed by a decode gives back an equal value. It
 * also checks how the status, phase and state words map to enums: matching is exact and
 * case-sensitive, and an unknown word maps to Other.
 */
#include "accounts/records/AccountsComputersView.h"
#include "accounts/records/AccountsFleetView.h"
#include "accounts/records/AccountsLinkState.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

TEST(AccountsComputersView, ReadsTheServiceAndTheLinkedComputers) {
    const auto view = codec::decode<AccountsComputersView>(R"({"daemon": {"up": true}, "computers": [
        {"name": "Mac mini", "machineId": "m1", "reaches": true},
        {"name": "Laptop", "machineId": "m2", "reaches": false, "reached": true, "base": true}]})");
    ASSERT_TRUE(view);
    // A missing outdated field reads as false.
    EXPECT_TRUE(view->daemon.up);
    EXPECT_FALSE(view->daemon.outdated);
    ASSERT_EQ(view->computers.size(), 2);
    EXPECT_FALSE(view->computers[0].reached); // not verified: absent, not false
    EXPECT_EQ(view->computers[1].reached, true);
    EXPECT_EQ(codec::decode<AccountsComputersView>(codec::encode(*view)), view);

    struct Case {
        const char* json;
        bool readable;
    };
    // A readable reply needs daemon.up as a boolean, a computers list and a machineId on each
    // computer; outdated alone, or up given as 1, is refused.
    const Case cases[] = {
        {R"({"daemon": {"up": false, "outdated": true}, "computers": []})", true},
        {R"({"daemon": {"outdated": true}, "computers": []})", false},
        {R"({"daemon": {"up": true}})", false},
        {R"({"daemon": {"up": true}, "computers": [{"name": "x", "reaches": true}]})", false},
        {R"({"daemon": {"up": 1}, "computers": []})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codec::decode<AccountsComputersView>(c.json).has_value(), c.readable) << c.json;
}

TEST(AccountsLinkState, PhaseWordsAndWhichArePending) {
    using Phase = AccountsLinkState::Phase;
    struct Case {
        const char* word;
        Phase phase;
        bool pending;
    };
    // Only starting, offering and linking are pending; matching is case-sensitive, so Offering
    // maps to Other.
    const Case cases[] = {
        {"starting", Phase::Starting, true}, {"offering", Phase::Offering, true}, {"linking", Phase::Linking, true},
        {"done", Phase::Done, false},        {"error", Phase::Error, false},      {"stopped", Phase::Stopped, false},
        {"Offering", Phase::Other, false},   {"paused", Phase::Other, false},     {"", Phase::Other, false},
    };
    for (const auto& c : cases) {
        AccountsLinkState state;
        // phase holds the raw word, and phaseWord maps it to the enum.
        state.phase = c.word;
        EXPECT_EQ(state.phaseWord(), c.phase) << c.word;
        EXPECT_EQ(state.isPending(), c.pending) << c.word;
    }

    const auto offering = codec::decode<AccountsLinkState>(
        R"({"phase": "offering", "link": "ombrix-link:abc/def", "expiresAt": 1765700600000, "both": null})");
    ASSERT_TRUE(offering);
    EXPECT_EQ(offering->link, QStringLiteral("ombrix-link:abc/def"));
    // A null both decodes to an absent value.
    EXPECT_FALSE(offering->both);
    // Without a phase, the state is unreadable.
    EXPECT_FALSE(codec::decode<AccountsLinkState>(R"({"link": "x"})"));
    // A reply carrying expired as a string is refused.
    EXPECT_FALSE(codec::decode<AccountsLinkState>(R"({"phase": "done", "expired": "yes"})"));
}

TEST(AccountsFleetView, ReadsComputersAndSessionsWithTheirWords) {
    const auto fleet = codec::decode<AccountsFleetView>(R"({"pulled": false,
      "machines": [
        {"name": "This one", "status": "online", "here": true},
        {"name": "Mac mini", "status": "cached", "seenAt": 1765700000000, "base": false, "detail": "desk"}],
      "sessions": [
        {"machine": "Mac mini", "kind": "claude", "sid": "s1", "where": "~/code/app", "lastActivityAt": 1,
         "state": "detached", "target": "mini:s1",
         "account": {"cli": "claude", "id": "a1", "left": {"at": 2, "fiveHour": {"used": 0.5},
                     "week": {"used": 40, "resetsAt": 3}}}},
        {"machine": "This one", "here": true, "kind": "codex", "sid": "s2", "title": "Tests",
         "lastActivityAt": 4, "state": "stopped", "target": "here:s2"},
        {"machine": "Gone", "kind": "codex", "sid": "s3", "lastActivityAt": 5, "state": "bogus", "target": "g:s3"}]})");
    ASSERT_TRUE(fleet);
    // here marks the local computer, which is also online.
    EXPECT_TRUE(fleet->machines[0].isHere());
    EXPECT_TRUE(fleet->machines[0].isOnline());
    EXPECT_FALSE(fleet->machines[1].isHere());
    EXPECT_EQ(fleet->machines[1].statusWord(), AccountsFleetMachineView::Status::Cached);
    EXPECT_EQ(fleet->sessions[0].stateWord(), AccountsFleetSessionView::State::Detached);
    // Without a title, the session shows its sid.
    EXPECT_EQ(fleet->sessions[0].displayTitle(), "s1");
    EXPECT_EQ(fleet->sessions[1].displayTitle(), "Tests");
    // An unknown state word still decodes and maps to Other.
    EXPECT_EQ(fleet->sessions[2].stateWord(), AccountsFleetSessionView::State::Other);
    EXPECT_EQ(fleet->sessions[0].account->left->week->resetsAt, 3.0);
    // resetsAt is read where given and stays absent where it is not.
    EXPECT_FALSE(fleet->sessions[0].account->left->fiveHour->resetsAt);

    // A session whose computer is not in the reply shows under no computer.
    EXPECT_EQ(fleet->sessionsOn("Mac mini").size(), 1);
    EXPECT_EQ(fleet->sessionsOn("This one").size(), 1);
    EXPECT_TRUE(fleet->sessionsOn("Nowhere").isEmpty());
    EXPECT_EQ(codec::decode<AccountsFleetView>(codec::encode(*fleet)), fleet);

    using Status = AccountsFleetMachineView::Status;
    // Status words map exactly, so ONLINE is Other, and only Online counts as online.
    const std::pair<const char*, Status> statuses[] = {
        {"online", Status::Online},   {"offline", Status::Offline},       {"cached", Status::Cached},
        {"refused", Status::Refused}, {"unreadable", Status::Unreadable}, {"ONLINE", Status::Other},
    };
    for (const auto& [word, status] : statuses) {
        AccountsFleetMachineView machine;
        machine.status = word;
        EXPECT_EQ(machine.statusWord(), status) << word;
        EXPECT_EQ(machine.isOnline(), status == Status::Online) << word;
    }
    using State = AccountsFleetSessionView::State;
    // State words map the same way: exact matches only, so Open is Other.
    const std::pair<const char*, State> states[] = {
        {"open", State::Open}, {"detached", State::Detached}, {"running", State::Running},
        {"app", State::App},   {"stopped", State::Stopped},   {"Open", State::Other},
    };
    for (const auto& [word, state] : states) {
        AccountsFleetSessionView session;
        session.state = word;
        EXPECT_EQ(session.stateWord(), state) << word;
    }
}

TEST(AccountsFleetView, OneBrokenSessionMakesTheReplyUnreadable) {
    // In order: a session without lastActivityAt, one without target, a reply with unknown extra
    // keys, one without pulled, here given as a string, and an account whose left lacks at and
    // week.
    const char* cases[] = {
        R"({"machines": [], "sessions": [{"machine": "m", "kind": "k", "sid": "s", "state": "open",
            "target": "t"}], "pulled": true})",
        R"({"machines": [], "sessions": [{"machine": "m", "kind": "k", "sid": "s", "state": "open",
            "lastActivityAt": 1}], "pulled": true})",
        R"({"machines": [], "sessions": [], "pulled": true, "x": 1, "machines2": []} )",
        R"({"machines": [], "sessions": []})",
        R"({"machines": [{"name": "m", "status": "online", "here": "yes"}], "sessions": [], "pulled": true})",
        R"({"machines": [], "sessions": [{"machine": "m", "kind": "k", "sid": "s", "state": "open", "target": "t",
            "lastActivityAt": 1, "account": {"cli": "c", "id": "i", "left": {"fiveHour": {"used": 1}}}}],
            "pulled": true})",
    };
    // Only the reply with extra keys decodes, so unknown keys are ignored. One missing or mistyped
    // field anywhere, even inside a nested session, rejects the whole reply.
    const bool readable[] = {false, false, true, false, false, false};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(codec::decode<AccountsFleetView>(cases[i]).has_value(), readable[i]) << cases[i];
}

} // namespace
} // namespace ombrix
