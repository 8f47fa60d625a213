/*
 * Checks how the account, session, advice and agent-card readings turn the accounts page state
 * into display values. Each test builds an AccountsPresentation from an AccountsPageState with the
 * en_US locale, sometimes with emails hidden or seeded by fixturePage. It then calls the reading's
 * static of() at the fixed instant kReadNow and compares the fields. Expected percentages and
 * times are built with NativeFormat itself, so the tests pin down which value is shown and not how
 * it is formatted.
 */
#include "accounts/window/NativeAccountReading.h"
#include "accounts/window/NativeAdviceReading.h"
#include "accounts/window/NativeAgentCardReading.h"
#include "accounts/window/NativeSessionReading.h"

#include "accounts/service/AccountsStoreRig.h"
#include "design/NativeFormat.h"

#include "WindowTestPrinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace ombrix {
namespace {

using test::fixturePage;

// Fixed reading clock in milliseconds since the epoch; every time below is an offset from it, so
// results do not depend on the real clock.
constexpr double kReadNow = 1'765'700'000'000;
// One minute in milliseconds (60 × 1000), used to build those offsets.
constexpr double kReadMinute = 60'000;

// Gives NativeFormat::time the same "now" the readings receive, so the expected relative times
// match the ones the readings produce.
QDateTime readDate() { return QDateTime::fromMSecsSinceEpoch(qint64(kReadNow)); }

// Builds a signed-in ("ok") account with one counter "c" holding one "5h" window at the given used
// fraction, resetting an hour after kReadNow. The binding points at that counter and window, so
// the quota element has a window to follow; each row then mutates a fresh copy.
AccountView boundAccount(double used) {
    AccountView account;
    account.id = QStringLiteral("a1");
    account.kind = QStringLiteral("claude");
    account.name = QStringLiteral("Work");
    account.standing = QStringLiteral("ok");
    AccountCounterView counter;
    counter.id = QStringLiteral("c");
    AccountWindowView window;
    window.name = QStringLiteral("5h");
    window.used = used;
    window.resetsAt = kReadNow + 60 * kReadMinute;
    counter.windows << window;
    account.counters << counter;
    account.binding = AccountBindingView{QStringLiteral("c"), QStringLiteral("5h")};
    return account;
}

// Table-driven: each row edits a fresh account at 0.4 used and states the expected quota kind and
// warning flag.
TEST(NativeAccountReading, TheQuotaElementFollowsTheBoundWindowAndTheReadingState) {
    using Quota = NativeAccountReading::Quota;
    const struct Row {
        const char* name;
        std::function<void(AccountView&)> edit;
        Quota quota;
        bool warning;
        const char* percent;
    } rows[] = {
        {"a bound window below its limit", [](AccountView&) {}, Quota::meter, false, "40 %"},
        {"used exactly 1", [](AccountView& a) { a.counters[0].windows[0].used = 1; }, Quota::limit, true, "100 %"},
        {"used 0.999", [](AccountView& a) { a.counters[0].windows[0].used = 0.999; }, Quota::meter, false, "100 %"},
        {"used above 1", [](AccountView& a) { a.counters[0].windows[0].used = 1.3; }, Quota::limit, true, "130 %"},
        // Not a number counts as below the limit; the meter draws nothing for it.
        {"used not a number",
         [](AccountView& a) { a.counters[0].windows[0].used = std::numeric_limits<double>::quiet_NaN(); }, Quota::meter,
         false, "0 %"},
        {"the wall standing", [](AccountView& a) { a.standing = QStringLiteral("wall"); }, Quota::limit, true, "40 %"},
        {"the wall without a bound window",
         [](AccountView& a) {
             // A wall standing with the binding removed still warns, but with no window to show
             // the quota becomes unknown.
             a.standing = QStringLiteral("wall-with-relief");
             a.binding.reset();
         },
         Quota::unknown, true, "0 %"},
        {"being read", [](AccountView& a) { a.warming = true; }, Quota::unknown, false, "0 %"},
        {"signed out", [](AccountView& a) { a.standing = QStringLiteral("not-logged-in"); }, Quota::unknown, false,
         "0 %"},
        {"refused", [](AccountView& a) { a.refusal = QStringLiteral("binary_missing"); }, Quota::unknown, true, "0 %"},
        {"a failure keeps the meter",
         [](AccountView& a) {
             // The last failure was one minute ago and the failures began ten minutes ago; the
             // bound window stays on the meter while the warning is raised.
             a.failure = AccountFailureView{kReadNow - kReadMinute, kReadNow - 10 * kReadMinute, std::nullopt};
         },
         Quota::meter, true, "40 %"},
    };
    // AccountsPresentation is built from an optional page state, so the state is wrapped even
    // though it is always present here.
    std::optional<AccountsPageState> state = AccountsPageState{};
    state->locale = QStringLiteral("en_US");
    const AccountsPresentation presentation(state);
    for (const Row& row : rows) {
        AccountView account = boundAccount(0.4);
        row.edit(account);
        // The last argument is the id of a recently read account; nullopt means none, so recency
        // plays no part in these rows.
        const NativeAccountReading r = NativeAccountReading::of(presentation, account, kReadNow, std::nullopt);
        EXPECT_EQ(r.quota, row.quota) << row.name;
        EXPECT_EQ(r.warning, row.warning) << row.name;
        // The percent follows the edited used value through NativeFormat::consumed. This is how
        // 0.999 stays a meter while showing the same rounded figure as the limit row at exactly 1.
        if (r.quota != Quota::unknown) {
            EXPECT_EQ(r.percent, NativeFormat::consumed(account.counters[0].windows[0].used, "en_US")) << row.name;
        }
        // Only the meter form carries an accessible label, and it is prefixed to the same percent
        // text.
        if (r.quota == Quota::meter) {
            EXPECT_EQ(r.meterLabel, "Quota used: " + r.percent) << row.name;
        }
    }
}

TEST(NativeAccountReading, TheTooltipTellsTheReadingHistoryMaskedAndTheNameFallsBack) {
    std::optional<AccountsPageState> state = AccountsPageState{};
    state->locale = QStringLiteral("en_US");
    // Hidden emails make the failure message below come back with its address masked.
    state->emailsHidden = true;
    const AccountsPresentation presentation(state);
    AccountView account = boundAccount(0.4);
    // A healthy account with no failure history has a one-line tooltip.
    EXPECT_EQ(NativeAccountReading::of(presentation, account, kReadNow, std::nullopt).help, QStringLiteral("Available"));

    // With no name, the reading falls back to a generic label.
    account.name.reset();
    account.failure =
        AccountFailureView{kReadNow - kReadMinute, kReadNow - 10 * kReadMinute, QStringLiteral("denied for ana@studio.example")};
    account.readAt = kReadNow - 20 * kReadMinute;
    const NativeAccountReading r = NativeAccountReading::of(presentation, account, kReadNow, QStringLiteral("a1"));
    EXPECT_EQ(r.name, QStringLiteral("Local account"));
    EXPECT_TRUE(r.recent);
    const auto time = [](double at) { return NativeFormat::time(at, QStringLiteral("en_US"), readDate()); };
    // The tooltip lines come in a fixed order: status, last failure time, first failure time, the
    // masked failure message, then the last successful reading, joined by newlines. Masking keeps
    // two characters of the local part and the final domain label.
    EXPECT_EQ(r.help, QStringList({"Reading failed", "Last failure: " + time(kReadNow - kReadMinute),
                                   "Failing since: " + time(kReadNow - 10 * kReadMinute), "denied for an••••@••••.example",
                                   "Last successful reading: " + time(kReadNow - 20 * kReadMinute)})
                          .join(u'\n'));
    EXPECT_FALSE(NativeAccountReading::of(presentation, account, kReadNow, QStringLiteral("other")).recent);
}

TEST(NativeSessionReading, RowsNameTheirSessionAndOfferOnlyWhatItsControlAllows) {
    using Action = NativeSessionReading::Item::Action;
    std::optional<AccountsPageState> state = AccountsPageState{};
    state->locale = QStringLiteral("en_US");
    state->emailsHidden = true;
    const AccountsPresentation presentation(state);

    AccountDemandSessionView session;
    session.key = QStringLiteral("k");
    session.title = QStringLiteral("A title");
    session.cwd = QStringLiteral("/work/app/");
    session.accountLabel = QStringLiteral("ana@studio.example");
    // A share above 1 reaches the meter unchanged while the percent text is capped at consumed(1).
    session.share = 1.4;
    session.running = true;
    session.launchedByOmbrix = true;
    // The control allows two verbs, listed stop first; the menu still puts interrupt before stop.
    session.control = AccountDemandControlView{
        7, QStringLiteral("row"), QStringLiteral("n"), {QStringLiteral("stop"), QStringLiteral("interrupt")}};
    session.targets = QList<AccountDemandTargetView>{{QStringLiteral("t1"), QStringLiteral("me@example.org")},
                                                     {QStringLiteral("t2"), QStringLiteral("Team")}};
    // The project path equals the session's cwd, which marks the session as the priority and turns
    // the last menu item into clearPriority.
    NativeSessionReading r = NativeSessionReading::of(presentation, session, QStringLiteral("/work/app/"));
    EXPECT_EQ(r.name, QStringLiteral("app")) << "a trailing slash is ignored";
    EXPECT_TRUE(r.priority);
    EXPECT_EQ(r.accountLine, QStringLiteral("an••••@••••.example"));
    EXPECT_EQ(r.share, 1.4) << "the meter takes the share as it is";
    EXPECT_EQ(r.percent, NativeFormat::consumed(1, "en_US"));
    EXPECT_EQ(r.tooltip, QStringLiteral("app"));
    EXPECT_TRUE(r.controllable);
    EXPECT_EQ(r.menuTooltip, QStringLiteral("Actions for app"));
    // Expected order: one moveTo per target in target order with masked email labels, then
    // interrupt, stop, a divider and the priority toggle.
    const QList<NativeSessionReading::Item> expected{
        {Action::moveTo, QStringLiteral("Move to m••••@••••.org"), QStringLiteral("t1")},
        {Action::moveTo, QStringLiteral("Move to Team"), QStringLiteral("t2")},
        {Action::interrupt, QStringLiteral("Interrupt"), {}},
        {Action::stop, QStringLiteral("Stop"), {}},
        {Action::divider, {}, {}},
        {Action::clearPriority, QStringLiteral("Clear priority"), {}},
    };
    EXPECT_EQ(r.items, expected);

    // Only "interrupt", no targets, another project: the interrupt and the priority toggle.
    session.control->verbs = {QStringLiteral("interrupt")};
    session.targets.reset();
    // A different project path flips the toggle to setPriority; without targets or a stop verb
    // only interrupt precedes the divider.
    r = NativeSessionReading::of(presentation, session, QStringLiteral("/elsewhere"));
    EXPECT_EQ(r.items,
              (QList<NativeSessionReading::Item>{{Action::interrupt, QStringLiteral("Interrupt"), {}},
                                                 {Action::divider, {}, {}},
                                                 {Action::setPriority, QStringLiteral("Prioritize project"), {}}}));
    // No verbs, no targets, no folder: the menu stands, empty; the session is named by its title.
    session.control->verbs.clear();
    session.cwd.reset();
    session.share.reset();
    session.accountLabel.reset();
    // With no verbs and no targets the item list is empty, not a lone divider or toggle, although
    // the session remains controllable.
    r = NativeSessionReading::of(presentation, session, QStringLiteral("/elsewhere"));
    EXPECT_TRUE(r.controllable);
    EXPECT_TRUE(r.items.isEmpty());
    EXPECT_EQ(r.name, QStringLiteral("A title"));
    EXPECT_FALSE(r.priority);
    // Removing the share clears the optional meter value rather than reporting zero.
    EXPECT_FALSE(r.share);
    EXPECT_EQ(r.accountLine, QStringLiteral("Account not attributed"));

    // Not controllable: the tooltip and the words where the menu would stand.
    session.launchedByOmbrix = false;
    // A session not launched by the app is external and not controllable; its tooltip and the menu
    // placeholder share one message.
    r = NativeSessionReading::of(presentation, session, std::nullopt);
    EXPECT_FALSE(r.controllable);
    EXPECT_TRUE(r.external);
    EXPECT_EQ(r.tooltip, QStringLiteral("Control unavailable"));
    EXPECT_EQ(r.unavailable, QStringLiteral("Control unavailable"));
    EXPECT_TRUE(r.items.isEmpty());
    session.running = false;
    session.launchedByOmbrix = true;
    // A session that was launched by the app but is no longer running reads as idle instead.
    r = NativeSessionReading::of(presentation, session, std::nullopt);
    EXPECT_EQ(r.tooltip, QStringLiteral("Idle"));
    EXPECT_EQ(r.unavailable, QStringLiteral("Idle"));
}

TEST(NativeAdviceReading, TheCardTellsTheGestureItsGainAndOnlyTheWallsAhead) {
    // fixturePage supplies the accounts and sessions; the view is stamped five minutes before now
    // so the advice still counts as fresh.
    std::optional<AccountsPageState> state = fixturePage([](AccountsPageState& page) {
        page.locale = QStringLiteral("en_US");
        page.view.at = kReadNow - 5 * kReadMinute;
    });
    const AccountsPresentation presentation(state);
    // The gesture must exist for "claude", or the remaining checks have nothing to read.
    const auto gesture = AccountsGesture::find(state, QStringLiteral("claude"));
    ASSERT_TRUE(gesture);
    AccountsGesture move = *gesture;
    // A share of 1.7 appears in the first detail line capped at consumed(1).
    move.advice.share = 1.7;
    // Both walls lie ahead of now (one hour and 150 minutes), so both limit lines appear in the
    // details.
    move.advice.wallBefore = kReadNow + 60 * kReadMinute;
    move.advice.wallAfter = kReadNow + 150 * kReadMinute;
    const auto time = [](double at) { return NativeFormat::time(at, QStringLiteral("en_US"), readDate()); };
    NativeAdviceReading r = NativeAdviceReading::of(presentation, move, kReadNow);
    EXPECT_EQ(r.button, QStringLiteral("Move"));
    // Title and benefit are taken unchanged from the presentation.
    EXPECT_EQ(r.title, presentation.title(move.advice));
    EXPECT_EQ(r.benefit, presentation.benefit(move.advice, kReadNow));
    EXPECT_EQ(r.details, (QList<QString>{"This session represents " + NativeFormat::consumed(1, "en_US") +
                                             " of observed activity.",
                                         "Moving keeps the agent’s total demand unchanged.",
                                         "Current estimated limit: " + time(kReadNow + 60 * kReadMinute),
                                         "Estimated limit afterwards: " + time(kReadNow + 150 * kReadMinute)}));

    AccountsGesture interrupt = move;
    interrupt.advice.verb = QStringLiteral("interrupt");
    // A wall already past and an infinite one are both left out, which leaves two detail lines;
    // the second carries the interrupt wording.
    interrupt.advice.wallBefore = kReadNow - 1;
    interrupt.advice.wallAfter = std::numeric_limits<double>::infinity();
    r = NativeAdviceReading::of(presentation, interrupt, kReadNow);
    EXPECT_EQ(r.button, QStringLiteral("Interrupt"));
    ASSERT_EQ(r.details.size(), 2);
    EXPECT_EQ(r.details[1], QStringLiteral("Estimated at the current pace, if this session stops consuming quota."));

    // A reading 30 minutes old gains nothing.
    state->view.at = kReadNow - 30 * kReadMinute;
    EXPECT_FALSE(NativeAdviceReading::of(AccountsPresentation(state), move, kReadNow).benefit);
}

TEST(NativeAgentCardReading, CardsCountRunningSessionsAndShowTheMeterOnlyWhenMeasured) {
    std::optional<AccountsPageState> state = fixturePage([](AccountsPageState& page) {
        page.locale = QStringLiteral("en_US");
        page.view.at = kReadNow - 5 * kReadMinute;
        // The claude offer: 4 accounts, none free, 3 with known quota and a remaining share of
        // 1.6.
        page.view.offerByKind->insert(QStringLiteral("claude"), [] {
            AccountAgentOffer o;
            o.total = 4;
            o.freeCount = 0;
            o.knownCount = 3;
            o.remainingShare = 1.6;
            return o;
        }());
    });
    const AccountsPresentation presentation(state);
    const auto claude = NativeAgentCardReading::of(state, presentation, QStringLiteral("claude"), kReadNow);
    EXPECT_EQ(claude.symbol, QStringLiteral("asterisk"));
    EXPECT_TRUE(claude.brandTint);
    EXPECT_EQ(claude.name, QStringLiteral("Claude"));
    EXPECT_EQ(claude.sessions, QStringLiteral("2 sessions")); // two of three run
    ASSERT_TRUE(claude.meter);
    // With no free account the meter is marked exhausted, and its value keeps the raw 1.6.
    EXPECT_TRUE(claude.meter->exhausted);
    EXPECT_EQ(claude.meter->value, 1.6);
    // The label joins the capped headroom with a partial-reading note built from knownCount and
    // total.
    EXPECT_EQ(claude.meter->label, "Known headroom: " + NativeFormat::consumed(1, "en_US") + ". " +
                                       QStringLiteral("Partial reading · 3 of 4 accounts"));

    const auto codex = NativeAgentCardReading::of(state, presentation, QStringLiteral("codex"), kReadNow);
    EXPECT_EQ(codex.symbol, QStringLiteral("terminal"));
    EXPECT_EQ(codex.sessions, QStringLiteral("1 session"));
    // The fixture gives gemini no offer, so its card has no caption and no meter, and it is drawn
    // without brand tint.
    const auto gemini = NativeAgentCardReading::of(state, presentation, QStringLiteral("gemini"), kReadNow);
    EXPECT_EQ(gemini.symbol, QStringLiteral("sparkle"));
    EXPECT_FALSE(gemini.brandTint);
    EXPECT_EQ(gemini.sessions, QStringLiteral("0 sessions"));
    EXPECT_FALSE(gemini.caption) << "no offer: the headline alone";
    EXPECT_FALSE(gemini.meter);

    // The fixture does have a codex offer; setting its known count to zero turns the meter into
    // the "not measured" caption.
    state->view.offerByKind->find(QStringLiteral("codex"))->knownCount = 0;
    const auto unmeasured = NativeAgentCardReading::of(state, presentation, QStringLiteral("codex"), kReadNow);
    EXPECT_EQ(unmeasured.caption, QStringLiteral("No quota has been measured"));
    EXPECT_FALSE(unmeasured.meter);
}

} // namespace
} // namespace ombrix
