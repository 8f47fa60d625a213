/*
 * Tests the readings that turn account, session and page state into what the native account page
 * shows: its quota section, sessions, menu, facts list and settings. The checks cover which
 * sections and lines appear, their texts in English or French, and which action comes first. Each
 * test builds a page state with englishPage and an account with account(), changes one thing per
 * row, and reads the result through an AccountsPresentation made from that same state at the fixed
 * moment kNow. Expected strings are the shown texts themselves, so a change of wording fails here.
 */
#include "accounts/window/NativeAccountPageReading.h"
#include "accounts/window/NativeAccountFacts.h"
#include "accounts/window/NativeAccountMenuReading.h"
#include "accounts/window/NativeSettingsReading.h"

#include "design/NativeFormat.h"

#include "accounts/records/RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace ombrix {
namespace {

// A fixed "now" in milliseconds, so ages and reset moments compare exactly; the tests use 1000 as
// one second beside kMinute.
constexpr double kNow = 1'765'700'000'000;
using test::kMinute;

// Always returns a page state, with the en_US locale, after the optional edit. Tests pass that
// same state both to AccountsPresentation and to the reading.
std::optional<AccountsPageState> englishPage(const std::function<void(AccountsPageState&)>& edit = {}) {
    AccountsPageState page;
    page.locale = QStringLiteral("en_US");
    if (edit)
        edit(page);
    return page;
}

// `used` is a fraction of the quota: 1.0 reads as full, and 1.2 as 120 percent.
AccountWindowView window(const char* name, double used) {
    AccountWindowView w;
    w.name = QString::fromUtf8(name);
    w.used = used;
    return w;
}

// The baseline account: standing "ok", read one minute before kNow, with one counter "main"
// holding one five-hour window at 0.4. Each row changes one thing from it.
AccountView account() {
    AccountView a;
    a.id = QStringLiteral("a1");
    a.kind = QStringLiteral("claude");
    a.name = QStringLiteral("Studio");
    a.label = QStringLiteral("Studio");
    a.standing = QStringLiteral("ok");
    a.readAt = kNow - kMinute;
    AccountCounterView counter;
    counter.id = QStringLiteral("main");
    counter.windows << window("five_hour", 0.4);
    a.counters << counter;
    return a;
}

// Returns "<absent>" when no fact carries the label, so a test can tell a missing fact from one
// that reads "Not reported".
QString text(const NativeAccountFacts& facts, const QString& label) {
    for (const auto& item : facts.items)
        if (item.label == label)
            return item.value;
    return QStringLiteral("<absent>");
}

// Rows map account conditions to page parts. Stale or warming shows a plain status line. A refusal
// shows a warning and hides the quota with its counters. A failure shows a warning but keeps the
// quota. Unmeasured limits hide the quota without a status line. Counters get headings only when
// there are two.
TEST(NativeAccountPageReading, QuotaSectionStatusLineAndCounterHeadings) {
    const struct Row {
        const char* name;
        std::function<void(AccountView&)> edit;
        bool statusShown;
        bool warning;
        bool quotaShown;
        qsizetype counters;
        bool headed;
    } rows[] = {
        {"a fresh reading", [](AccountView&) {}, false, false, true, 1, false},
        {"stale", [](AccountView& a) { a.stale = true; }, true, false, true, 1, false},
        {"warming", [](AccountView& a) { a.warming = true; }, true, false, true, 1, false},
        {"refused", [](AccountView& a) { a.refusal = QStringLiteral("auth"); }, true, true, false, 0, false},
        {"failing",
         [](AccountView& a) {
             // A failure record with both moments at kNow.
             a.failure = AccountFailureView{kNow, kNow, std::nullopt};
         },
         true, true, true, 1, false},
        {"limits not measured", [](AccountView& a) { a.noRoute << QStringLiteral("limits"); }, false, false, false, 0,
         false},
        {"no counter", [](AccountView& a) { a.counters.clear(); }, false, false, true, 0, false},
        {"two counters",
         [](AccountView& a) {
             AccountCounterView second;
             second.id = QStringLiteral("extra");
             a.counters << second;
         },
         false, false, true, 2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AccountView a = account();
        row.edit(a);
        const auto state = englishPage();
        // The reading takes the presentation, the page state, the account and the current moment.
        const auto r = NativeAccountPageReading::of(AccountsPresentation(state), state, a, kNow);
        EXPECT_EQ(r.statusShown, row.statusShown);
        EXPECT_EQ(r.statusWarning, row.warning);
        EXPECT_EQ(r.quotaShown, row.quotaShown);
        EXPECT_EQ(r.counters.size(), row.counters);
        for (const auto& counter : r.counters)
            EXPECT_EQ(counter.heading.has_value(), row.headed);
        // The no-quota text is filled for every row, even when the quota is shown.
        EXPECT_EQ(r.noQuota, QStringLiteral("No quota has been measured."));
    }
    // The heading is the label, else the id.
    AccountView two = account();
    // With two counters both are headed: the first by its label, the second, which has none, by
    // its id.
    two.counters[0].label = QStringLiteral("Team plan");
    two.counters << AccountCounterView{};
    two.counters[1].id = QStringLiteral("extra");
    const auto state = englishPage();
    const auto r = NativeAccountPageReading::of(AccountsPresentation(state), state, two, kNow);
    EXPECT_EQ(r.counters[0].heading, QStringLiteral("Team plan"));
    EXPECT_EQ(r.counters[1].heading, QStringLiteral("extra"));
}

// A window's used fraction is reported as it is, not clamped; it reads as full from 1.0 up, and
// NaN or infinity make it unknown.
TEST(NativeAccountPageReading, AQuotaWindowIsNotClampedAndUnknownWhenNotFinite) {
    const auto state = englishPage();
    const AccountsPresentation p(state);
    const struct Row {
        double used;
        bool known;
        bool full;
    } rows[] = {
        {0.99, true, false},
        {1.0, true, true},
        {1.2, true, true},
        {std::numeric_limits<double>::quiet_NaN(), false, false},
        {std::numeric_limits<double>::infinity(), false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.used);
        AccountWindowView w = window("five_hour", row.used);
        const auto q = NativeAccountPageReading::quota(p, w, kNow);
        EXPECT_EQ(q.known, row.known);
        EXPECT_EQ(q.full, row.full);
        // Percent and meter label are checked only for a known window; the unknown text is set
        // either way.
        if (row.known) {
            EXPECT_EQ(q.percent, NativeFormat::consumed(row.used, QStringLiteral("en_US")));
            EXPECT_EQ(q.meterLabel, QStringLiteral("5-hour window: ") + q.percent + QStringLiteral(" used"));
        }
        EXPECT_EQ(q.unknownText, QStringLiteral("Unknown"));
        EXPECT_FALSE(q.resetsAt); // no reset moment, no reset line
    }
    // 1.2 reads as 120 percent, not held at 100.
    EXPECT_NE(NativeAccountPageReading::quota(p, window("x", 1.2), kNow).percent.indexOf(u"120"), -1);

    AccountWindowView resets = window("seven_day", 0.1);
    // A reset one hour after kNow gives a reset line. The seven-day window is named "This week".
    resets.resetsAt = kNow + 60 * kMinute;
    const auto q = NativeAccountPageReading::quota(p, resets, kNow);
    ASSERT_TRUE(q.resetsAt);
    EXPECT_EQ(q.resetHelp, QStringLiteral("Quota resets: ") + *q.resetsAt);
    EXPECT_EQ(q.name, QStringLiteral("This week"));
    // An infinite reset moment is dropped just like a missing one.
    resets.resetsAt = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(NativeAccountPageReading::quota(p, resets, kNow).resetsAt);
}

// Sign-in comes first only when a sign-in verb (login or device login) is offered and the account
// is either not logged in or refused. Otherwise "use" comes first if it is offered, and else
// nothing does.
TEST(NativeAccountPageReading, SignInWinsOverUseOnlyWhenTheAccountNeedsIt) {
    using Primary = NativeAccountPageReading::Primary;
    const struct Row {
        const char* name;
        bool login, loginDevice, use;
        const char* standing;
        bool refused;
        Primary primary;
    } rows[] = {
        {"not logged in with login", true, false, true, "not-logged-in", false, Primary::signIn},
        {"refused with a device login", false, true, true, "ok", true, Primary::signIn},
        {"login offered but signed in", true, false, true, "ok", false, Primary::use},
        {"login offered, nothing else", true, false, false, "ok", false, Primary::none},
        {"needs signing in without a sign-in verb", false, false, true, "not-logged-in", false, Primary::use},
        {"nothing offered", false, false, false, "not-logged-in", true, Primary::none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AccountView a = account();
        a.verbs.login = row.login;
        a.verbs.loginDevice = row.loginDevice;
        a.verbs.use = row.use;
        a.standing = QString::fromUtf8(row.standing);
        if (row.refused)
            a.refusal = QStringLiteral("auth");
        const auto state = englishPage();
        const auto r = NativeAccountPageReading::of(AccountsPresentation(state), state, a, kNow);
        EXPECT_EQ(r.primary, row.primary);
    }
}

TEST(NativeAccountPageReading, WorkingSessionsTheirTitlesPriorityAndResume) {
    // Builds a session named "session one" with sid "sid-1", owned by "run"; each row edits one of
    // those facts or adds a pending step.
    const auto make = [](std::function<void(AccountSessionView&)> edit) {
        AccountSessionView s;
        s.name = QStringLiteral("session one");
        s.sid = QStringLiteral("sid-1");
        s.owner = QStringLiteral("run");
        edit(s);
        return s;
    };
    const struct Row {
        const char* name;
        std::function<void(AccountSessionView&)> edit;
        // The page state's `moves` flag.
        bool moves;
        // A session is resumable only when the page moves, the owner is "run", a sid is present,
        // and no control or order is pending.
        bool resumable;
    } rows[] = {
        {"launched by us", [](AccountSessionView&) {}, true, true},
        {"moves off", [](AccountSessionView&) {}, false, false},
        {"another owner", [](AccountSessionView& s) { s.owner = QStringLiteral("ide"); }, true, false},
        {"no owner", [](AccountSessionView& s) { s.owner.reset(); }, true, false},
        {"no sid", [](AccountSessionView& s) { s.sid.reset(); }, true, false},
        {"a control pending", [](AccountSessionView& s) { s.control = AccountSessionControlView{}; }, true, false},
        {"an order pending", [](AccountSessionView& s) { s.order = AccountSessionOrderView{}; }, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AccountView a = account();
        a.working << make(row.edit);
        const auto state = englishPage([&](AccountsPageState& page) { page.moves = row.moves; });
        const auto r = NativeAccountPageReading::of(AccountsPresentation(state), state, a, kNow);
        ASSERT_EQ(r.sessions.size(), 1);
        EXPECT_EQ(r.sessions[0].resumable, row.resumable);
        // A single session is counted in the singular.
        EXPECT_EQ(r.sessionsDetail, QStringLiteral("1 session"));
    }

    AccountView a = account();
    // A working folder with a trailing slash still titles the session by its last folder,
    // "garden". It is the priority project because the path equals the page's priorityProject.
    a.working << make([](AccountSessionView& s) { s.cwd = QStringLiteral("/home/kim/garden/"); });
    a.working << make([](AccountSessionView& s) {
        // With no folder the title is the session name; here that is an address, so it is masked
        // because emailsHidden is set.
        s.name = QStringLiteral("mia@example.org");
        s.owner.reset();
    });
    const auto state = englishPage([](AccountsPageState& page) {
        page.priorityProject = QStringLiteral("/home/kim/garden/");
        page.emailsHidden = true;
    });
    const auto r = NativeAccountPageReading::of(AccountsPresentation(state), state, a, kNow);
    EXPECT_EQ(r.sessionsDetail, QStringLiteral("2 sessions"));
    EXPECT_EQ(r.sessions[0].title, QStringLiteral("garden"));
    EXPECT_TRUE(r.sessions[0].priority);
    EXPECT_EQ(r.sessions[0].ownerHelp, QStringLiteral("Owner: run"));
    EXPECT_FALSE(r.sessions[1].priority);
    EXPECT_EQ(r.sessions[1].title, AccountsPresentation::maskAddresses(QStringLiteral("mia@example.org")));
    // A session without an owner says so rather than showing an empty owner.
    EXPECT_EQ(r.sessions[1].ownerHelp, QStringLiteral("Owner not reported"));
}

TEST(NativeAccountMenuReading, EntriesFollowTheVerbsInOrder) {
    using Action = NativeAccountMenuReading::Action;
    const auto state = englishPage();
    const AccountsPresentation p(state);
    AccountView all = account();
    all.present = true;
    // Six verb flags with one left off; the entries come in a fixed order no matter how the flags
    // are set.
    all.verbs = {true, false, true, true, true, true};
    const auto full = NativeAccountMenuReading::of(p, all);
    QList<Action> actions;
    for (const auto& entry : full.entries)
        actions << entry.action;
    EXPECT_EQ(actions, (QList<Action>{Action::refresh, Action::copyCommand, Action::rename, Action::signIn,
                                      Action::resetCredit, Action::forget}));
    // The full menu has a divider, and the one-entry menu below has none.
    EXPECT_TRUE(full.divider());
    EXPECT_EQ(full.entries[4].title, QStringLiteral("Use a reset credit"));

    AccountView device = account();
    device.verbs.loginDevice = true;
    device.ambient = true;
    // An ambient account offering only device login gets a single "Sign in" entry.
    const auto onlyDevice = NativeAccountMenuReading::of(p, device);
    ASSERT_EQ(onlyDevice.entries.size(), 1);
    EXPECT_EQ(onlyDevice.entries[0].title, QStringLiteral("Sign in"));
    EXPECT_FALSE(onlyDevice.divider());

    AccountView nothing = account();
    nothing.ambient = true;
    // An ambient account with no verb gets an empty menu that still keeps its help text.
    EXPECT_TRUE(NativeAccountMenuReading::of(p, nothing).entries.isEmpty());
    EXPECT_EQ(NativeAccountMenuReading::of(p, nothing).help, QStringLiteral("Account options"));
}

// Facts an account does not report still appear, reading "Not reported" or a like phrase. The
// failure and pace facts are left out entirely when their data is missing.
TEST(NativeAccountFacts, LabelledFactsReadNotReportedAndFailureFactsNeedTheirData) {
    const auto state = englishPage();
    const AccountsPresentation p(state);
    AccountView a = account();
    a.readAt.reset();
    const auto facts = NativeAccountFacts::of(p, state, a, kNow);
    const QString none = QStringLiteral("Not reported");
    for (const char* label : {"Last successful reading", "Origin", "Sources", "Read cost", "Folder", "Models",
                              "Credits and overage", "Provider measurements", "Measurements through Ombrix"})
        EXPECT_EQ(text(facts, QString::fromUtf8(label)), none) << label;
    EXPECT_EQ(text(facts, QStringLiteral("Unavailable measurements")), QStringLiteral("No unavailability reported"));
    EXPECT_EQ(text(facts, QStringLiteral("Other connections")), QStringLiteral("None"));
    for (const char* label : {"Last failure", "Failing since", "Estimated limit at the current pace"})
        EXPECT_EQ(text(facts, QString::fromUtf8(label)), QStringLiteral("<absent>")) << label;
    // The first fact is the status item.
    EXPECT_EQ(facts.items[0].kind, NativeAccountFacts::Item::Kind::status);

    // A read cost of zero reads "No consumption", not "Not reported".
    a.readCost = 0;
    EXPECT_EQ(text(NativeAccountFacts::of(p, state, a, kNow), QStringLiteral("Read cost")),
              QStringLiteral("No consumption"));
    // Unmeasured routes are listed by name: "limits" reads as "Quotas", and an id without a name,
    // "lab", shows as it is.
    a.noRoute = {QStringLiteral("limits"), QStringLiteral("lab")};
    EXPECT_EQ(text(NativeAccountFacts::of(p, state, a, kNow), QStringLiteral("Unavailable measurements")),
              QStringLiteral("Quotas, lab"));
}

// The pace estimate is shown only for a reading under 30 minutes old, not from the future and not
// stale. Exactly 30 minutes is already too old.
TEST(NativeAccountFacts, ThePaceEstimateNeedsARecentTrustedReading) {
    const auto state = englishPage();
    const AccountsPresentation p(state);
    const struct Row {
        const char* name;
        double age;
        bool stale;
        bool shown;
    } rows[] = {
        {"29 min 59 s old", 30 * kMinute - 1000, false, true},
        {"exactly 30 min old", 30 * kMinute, false, false},
        {"from the future", -1000, false, false},
        {"stale", kMinute, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AccountView a = account();
        a.readAt = kNow - row.age;
        a.stale = row.stale;
        // A pace reaching its wall an hour ahead, plus a binding to this very counter and window,
        // so only the reading's age and staleness decide.
        a.counters[0].windows[0].pace = AccountPaceView{};
        a.counters[0].windows[0].pace->wallAt = kNow + 60 * kMinute;
        a.binding = AccountBindingView{QStringLiteral("main"), QStringLiteral("five_hour")};
        const auto facts = NativeAccountFacts::of(p, state, a, kNow);
        EXPECT_EQ(text(facts, QStringLiteral("Estimated limit at the current pace")) != u"<absent>", row.shown);
    }
}

TEST(NativeAccountFacts, ReliefBudgetIsCappedAndOptionalFactsFollowTheirData) {
    const auto state = englishPage();
    const AccountsPresentation p(state);
    AccountView a = account();
    // An empty relief record: overage and budget read "Not reported", while reason and reset stay
    // absent.
    a.relief = AccountReliefView{};
    auto facts = NativeAccountFacts::of(p, state, a, kNow);
    EXPECT_EQ(text(facts, QStringLiteral("Overage")), QStringLiteral("Not reported"));
    EXPECT_EQ(text(facts, QStringLiteral("Budget remaining")), QStringLiteral("Not reported"));
    EXPECT_EQ(text(facts, QStringLiteral("Reason")), QStringLiteral("<absent>"));
    EXPECT_EQ(text(facts, QStringLiteral("Budget reset")), QStringLiteral("<absent>"));

    // A spend control of 150 shows the remaining budget as a consumed fraction of 1, held there
    // rather than above it.
    a.relief->spendControl = AccountSpendControlView{150, std::nullopt};
    // An overage that is not allowed reads "Not allowed" and shows its reason; the budget reset
    // then appears as "Not reported".
    a.relief->overage = AccountOverageView{QStringLiteral("rejected"), QStringLiteral("card"), false};
    facts = NativeAccountFacts::of(p, state, a, kNow);
    EXPECT_EQ(text(facts, QStringLiteral("Budget remaining")), NativeFormat::consumed(1, QStringLiteral("en_US")));
    EXPECT_EQ(text(facts, QStringLiteral("Budget reset")), QStringLiteral("Not reported"));
    EXPECT_EQ(text(facts, QStringLiteral("Overage")), QStringLiteral("Not allowed"));
    EXPECT_EQ(text(facts, QStringLiteral("Reason")), QStringLiteral("card"));
}

// Connection facts list every other row of the page, and the folder fact masks addresses in its
// text but copies the full path. A duplicate's facts end with a link to its primary, and only when
// that primary is on the page.
TEST(NativeAccountFacts, ConnectionsFolderAndMaskingFollowTheGlance) {
    using Kind = NativeAccountFacts::Item::Kind;
    auto state = englishPage([](AccountsPageState& page) {
        AccountView self = account();
        self.twins = {QStringLiteral("a3")};
        self.folder = QStringLiteral("/home/kim/.agents/lee@example.org");
        AccountView duplicate = account();
        duplicate.id = QStringLiteral("a2");
        duplicate.name = QStringLiteral("Second seat");
        duplicate.duplicateOf = QStringLiteral("a1");
        AccountView twin = account();
        twin.id = QStringLiteral("a3");
        twin.name = QStringLiteral("Twin");
        // The duplicate is listed twice to show that connections are not deduplicated.
        page.view.rows = {self, duplicate, duplicate, twin};
        page.emailsHidden = true;
    });
    const AccountsPresentation p(state);
    // The account is read back from the page state, so its twins and folder are the ones set
    // above.
    const AccountView self = state->view.rows[0];
    const auto facts = NativeAccountFacts::of(p, state, self, kNow);
    QStringList connections;
    for (const auto& item : facts.items) {
        if (item.kind == Kind::connection)
            connections << item.id;
        if (item.kind == Kind::folder) {
            EXPECT_EQ(item.copy, QStringLiteral("/home/kim/.agents/lee@example.org"));
            // The shown folder is masked because emailsHidden is set; `copy` keeps the path
            // unmasked.
            EXPECT_EQ(item.value, AccountsPresentation::maskAddresses(item.copy));
            EXPECT_EQ(item.button, QStringLiteral("Copy path"));
        }
        EXPECT_NE(item.kind, Kind::primary);
    }
    // All rows, duplicates included, never the account itself.
    EXPECT_EQ(connections, (QStringList{QStringLiteral("a2"), QStringLiteral("a2"), QStringLiteral("a3")}));

    // The duplicate's last fact points to a1, the account it duplicates.
    const auto ofDuplicate = NativeAccountFacts::of(p, state, state->view.rows[1], kNow);
    EXPECT_EQ(ofDuplicate.items.last().kind, Kind::primary);
    EXPECT_EQ(ofDuplicate.items.last().id, QStringLiteral("a1"));
    AccountView orphan = state->view.rows[1];
    // A duplicateOf naming no row on the page gives no primary fact at all.
    orphan.duplicateOf = QStringLiteral("gone");
    for (const auto& item : NativeAccountFacts::of(p, state, orphan, kNow).items)
        EXPECT_NE(item.kind, Kind::primary);
}

TEST(NativeSettingsReading, SwitchesShowThePageStateAndTheCardFollowsBusy) {
    const QList<int> alerts{0, 2, 5, 15};
    // With no page state the presentation takes its locale directly.
    const std::optional<AccountsPageState> none;
    const auto empty = NativeSettingsReading::of(AccountsPresentation(none, QStringLiteral("en_US")), none, false,
                                                 std::nullopt, alerts);
    EXPECT_FALSE(empty.generalEnabled);
    EXPECT_FALSE(empty.privacy.on);
    EXPECT_TRUE(empty.sounds.on);
    EXPECT_FALSE(empty.notify.on);
    EXPECT_FALSE(empty.rotationShown);
    EXPECT_FALSE(empty.priority);
    EXPECT_EQ(empty.commandState, QStringLiteral("Command status unavailable"));
    EXPECT_FALSE(empty.commandPath);
    // Index 2 is the 5 of `alerts`; with no stored choice, 5 is selected.
    EXPECT_EQ(empty.waitAlertSelected, 2); // 5 while the store has no choice
    EXPECT_FALSE(empty.waitAlertEnabled);
    QStringList titles;
    for (const auto& choice : empty.waitAlerts)
        titles << choice.title;
    EXPECT_EQ(titles, (QStringList{"Never", "After 2 min", "After 5 min", "After 15 min"}));

    const auto state = englishPage([](AccountsPageState& page) {
        page.locale = QStringLiteral("fr_FR");
        page.rotation = QMap<QString, bool>{{QStringLiteral("codex"), false}};
        page.kinds = {AccountKindView{}, AccountKindView{}, AccountKindView{}};
        page.kinds[0].kind = QStringLiteral("claude");
        page.kinds[0].designate = true;
        page.kinds[1].kind = QStringLiteral("codex");
        page.kinds[1].designate = true;
        page.kinds[2].kind = QStringLiteral("gemini");
        page.priorityProject = QStringLiteral("/work/orchard/");
        page.cli = CliWrapperView{QStringLiteral("elsewhere"), QStringLiteral("/usr/local/bin/ombrix")};
    });
    // The stored alert is 7, which `alerts` does not offer, so nothing is selected.
    const auto full = NativeSettingsReading::of(AccountsPresentation(state), state, true, qint64(7), alerts);
    EXPECT_FALSE(full.generalEnabled);
    EXPECT_TRUE(full.waitAlertEnabled);
    // The French locale set on the page translates every title below.
    EXPECT_FALSE(full.waitAlertSelected); // 7 is not offered
    EXPECT_EQ(full.waitAlerts[0].title, QStringLiteral("Jamais"));
    EXPECT_EQ(full.waitAlerts[3].title, QStringLiteral("Après 15 min"));
    // Only kinds with `designate` set reach the rotation list, two of the three. Claude, absent
    // from the rotation map, reads as on, and codex as off because the map says so.
    ASSERT_EQ(full.rotation.size(), 2);
    EXPECT_EQ(full.rotation[0].title, QStringLiteral("Claude"));
    EXPECT_TRUE(full.rotation[0].on);
    EXPECT_FALSE(full.rotation[1].on);
    // The priority project reads as its last folder, "orchard".
    EXPECT_EQ(full.priority, QStringLiteral("orchard"));
    EXPECT_EQ(full.command, NativeSettingsReading::Command::replace);
    EXPECT_EQ(full.commandButton, QStringLiteral("Remplacer la commande…"));
    EXPECT_EQ(full.welcome, QStringLiteral("Revoir l’accueil"));
}

// The command state is compared exactly. A capitalized "Absent" and an empty state are
// unrecognized and offer no action, while the path is shown in every case.
TEST(NativeSettingsReading, TerminalCommandStatesAreComparedExactly) {
    using Command = NativeSettingsReading::Command;
    const struct Row {
        const char* state;
        const char* caption;
        Command command;
    } rows[] = {
        {"here", "Installed for this app", Command::none},
        {"elsewhere", "Points to another installation", Command::replace},
        {"absent", "Not installed", Command::install},
        {"Absent", "Unrecognized state", Command::none},
        {"", "Unrecognized state", Command::none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        const auto state = englishPage([&](AccountsPageState& page) {
            page.cli = CliWrapperView{QString::fromUtf8(row.state), QStringLiteral("/opt/bin/ombrix")};
        });
        const auto r = NativeSettingsReading::of(AccountsPresentation(state), state, false, std::nullopt, {0, 5});
        EXPECT_EQ(r.commandState, QString::fromUtf8(row.caption));
        EXPECT_EQ(r.command, row.command);
        EXPECT_EQ(r.commandPath, QStringLiteral("/opt/bin/ombrix"));
    }
}

} // namespace
} // namespace ombrix
