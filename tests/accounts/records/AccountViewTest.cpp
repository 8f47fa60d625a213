/*
 * Checks the presentation that AccountView and AccountsGlanceView derive from account records.
 * This covers which status rule wins and how it reads in English and French, the return time, and
 * the gauge, warning and quota-list flags. It also covers the pace estimate, masked names and
 * captions, page facts and window names. Most tests take a row from fixturePage, change one field
 * on a fresh copy and check a single derived value, so each case isolates one rule. The glance
 * tests cover how rows group by kind in the offer's order, which rows count as connections, and
 * when a refresh must confirm that reading costs quota.
 */
#include "accounts/records/AccountView.h"
#include "RecordsTestSupport.h"
#include "accounts/records/AccountsPageState.h"

#include <gtest/gtest.h>

#include <functional>

namespace ombrix {
namespace {

using test::fixturePage;
using test::fixtureRow;
using test::kFixtureAt;
using test::kHour;
using test::kMinute;
using test::wording;

// Keeps only row ids, so row order can be compared as one string list.
QStringList idsOf(const QList<AccountView>& rows) {
    QStringList ids;
    for (const auto& row : rows)
        ids << row.id;
    return ids;
}

TEST(AccountView, StatusCaptionOfTheFixtureRows) {
    const auto page = fixturePage();
    // The test wording shows a time as T followed by its integer value, so expected return
    // captions are built the same way.
    const QString back90 = QStringLiteral("T%1").arg(qint64(kFixtureAt + 90 * kMinute));
    const QString back8h = QStringLiteral("T%1").arg(qint64(kFixtureAt + 8 * kHour));
    struct Case {
        const char* id;
        QString english;
        QString french;
    };
    const Case cases[] = {
        {"claude-work", "2 sessions", "2 sessions"},
        {"claude-personal", "Back: " + back90, "Retour : " + back90},
        {"claude-team", "Reading", "Lecture en cours"},
        {"claude-old", "Older reading", "Lecture ancienne"},
        {"codex-main", "Available", "Disponible"},
        {"codex-spare", "Sign-in needed", "Connexion nécessaire"},
        {"codex-ci", "Sign-in needed", "Connexion nécessaire"},
        {"codex-ext", "1 session", "1 session"},
        {"gemini-lab", "Agent not installed", "Agent non installé"},
        {"gemini-cloud", "Back: " + back8h, "Retour : " + back8h},
    };
    // Every row's status is taken at kFixtureAt, the instant the fixture's times are set against.
    for (const auto& c : cases) {
        const auto status = fixtureRow(page, QString::fromUtf8(c.id)).status(kFixtureAt);
        EXPECT_EQ(status.caption(wording(false)), c.english) << c.id;
        EXPECT_EQ(status.caption(wording(true)), c.french) << c.id;
    }
}

TEST(AccountView, StatusCaptionTakesTheFirstRuleThatApplies) {
    using Rule = AccountStatus::Rule;
    const auto page = fixturePage();
    // Unchanged, this row reads Available, so each case below shows which rule a single change
    // brings in.
    const AccountView measured = fixtureRow(page, QStringLiteral("codex-main")); // bound window used 0.31, idle
    struct Case {
        const char* why;
        std::function<void(AccountView&)> change;
        Rule expected;
    };
    const Case cases[] = {
        {"as it is", [](AccountView&) {}, Rule::Available},
        {"failure beats not-logged-in",
         [](AccountView& r) {
             r.failure = AccountFailureView{1, 1, {}};
             // Failure is checked before the not-logged-in standing, so ReadingFailed wins.
             r.standing = QStringLiteral("not-logged-in");
         },
         Rule::ReadingFailed},
        {"warming beats failure",
         [](AccountView& r) {
             // Warming is checked before failure, so a row being read shows Reading even with a
             // failure on record.
             r.warming = true;
             r.failure = AccountFailureView{1, 1, {}};
         },
         Rule::Reading},
        {"not_logged_in refusal", [](AccountView& r) { r.refusal = QStringLiteral("not_logged_in"); },
         Rule::SignInNeeded},
        {"unknown refusal", [](AccountView& r) { r.refusal = QStringLiteral("timeout"); }, Rule::CouldNotRead},
        {"refusal beats stale",
         [](AccountView& r) {
             r.refusal = QStringLiteral("binary_missing");
             // A refusal wins over staleness. binary_missing maps to AgentNotInstalled,
             // not_logged_in to SignInNeeded, and an unlisted refusal such as timeout to
             // CouldNotRead.
             r.stale = true;
         },
         Rule::AgentNotInstalled},
        {"stale beats the limit",
         [](AccountView& r) {
             r.stale = true;
             // Staleness wins over a wall standing, so an old reading never claims the account is
             // at its limit.
             r.standing = QStringLiteral("wall");
         },
         Rule::OlderReading},
        {"used 1.0 with another standing is at the limit", [](AccountView& r) { r.counters[0].windows[0].used = 1.0; },
         Rule::Back},
        {"used 0.99 is not", [](AccountView& r) { r.counters[0].windows[0].used = 0.99; }, Rule::Available},
        {"wall without any reset time",
         [](AccountView& r) {
             r.standing = QStringLiteral("wall");
             // With neither the bound window's reset time nor nextReset there is no return time,
             // so a wall reads ResetUnknown instead of Back.
             r.counters[0].windows[0].resetsAt.reset();
             r.nextReset.reset();
         },
         Rule::ResetUnknown},
        {"wall whose reset time has passed",
         [](AccountView& r) {
             r.standing = QStringLiteral("wall-with-relief");
             // A reset time equal to now counts as passed and gives no usable return time.
             r.counters[0].windows[0].resetsAt = kFixtureAt;
         },
         Rule::ResetUnknown},
        {"limit beats sessions",
         [](AccountView& r) {
             r.standing = QStringLiteral("wall");
             // At the limit, the return time outranks open sessions; below it, as in the next
             // case, sessions outrank the bound window.
             r.working = {AccountSessionView{QStringLiteral("s"), 0, {}, {}, {}, {}, {}, {}, {}}};
         },
         Rule::Back},
        {"sessions beat the bound window",
         [](AccountView& r) {
             r.working = {AccountSessionView{QStringLiteral("s"), 0, {}, {}, {}, {}, {}, {}, {}}};
         },
         Rule::Sessions},
        {"no binding", [](AccountView& r) { r.binding.reset(); }, Rule::NotMeasured},
        {"binding to a missing window", [](AccountView& r) { r.binding->window = QStringLiteral("weekly"); },
         Rule::NotMeasured},
        {"binding to a missing counter", [](AccountView& r) { r.binding->counter = QStringLiteral("gone"); },
         Rule::NotMeasured},
        {"only the first counter with the id is searched",
         [](AccountView& r) {
             // Prepending a windowless copy with the same id makes it the first match. The lookup
             // stops there and finds no window, even though the original counter still follows.
             AccountCounterView first = r.counters[0];
             first.windows.clear();
             r.counters.prepend(first);
         },
         Rule::NotMeasured},
    };
    // Each case starts from a fresh copy of the measured row, so no change leaks into the next
    // case.
    for (const auto& c : cases) {
        AccountView row = measured;
        c.change(row);
        EXPECT_EQ(row.status(kFixtureAt).rule, c.expected) << c.why;
    }
}

TEST(AccountView, ReturnTimeIsTheBoundWindowsResetElseNextReset) {
    const auto page = fixturePage();
    // The row is at its limit through used 1.0 while its bound window has no reset time, so the
    // return time comes from nextReset, 90 minutes after kFixtureAt.
    AccountView row = fixtureRow(page, QStringLiteral("claude-personal")); // used 1.0, no resetsAt
    ASSERT_TRUE(row.atLimit());
    EXPECT_EQ(row.returnTime(), kFixtureAt + 90 * kMinute);
    EXPECT_EQ(row.status(kFixtureAt), (AccountStatus{AccountStatus::Rule::Back, kFixtureAt + 90 * kMinute, 0}));
    // A reset time on the bound window takes precedence over nextReset, giving one hour instead of
    // 90 minutes.
    row.counters[0].windows[0].resetsAt = kFixtureAt + kHour;
    EXPECT_EQ(row.returnTime(), kFixtureAt + kHour);
    // Without a binding there is no bound window, so the return time falls back to nextReset.
    row.binding.reset();
    EXPECT_EQ(row.returnTime(), kFixtureAt + 90 * kMinute);
}

TEST(AccountView, GaugeWarningAndQuotaList) {
    const auto page = fixturePage();
    struct Case {
        const char* id;
        bool gauge;
        bool warning;
        bool hidesQuotas;
    };
    const Case cases[] = {
        {"claude-work", true, false, false},
        {"claude-personal", true, true, false}, // at the limit: the gauge becomes the clock
        {"claude-team", false, true, false},    // being read, failure present
        {"codex-spare", false, true, true},     // refused, "limits" unmeasured
        {"codex-ci", false, false, false},      // not signed in, no bound window
        {"codex-ext", false, false, false},     // binding to a missing counter
        {"gemini-lab", false, true, true},      // refused
        {"gemini-cloud", true, true, false},
    };
    // These flags take no time argument, unlike status, so they depend only on the row's fields.
    for (const auto& c : cases) {
        const auto& row = fixtureRow(page, QString::fromUtf8(c.id));
        EXPECT_EQ(row.showsGauge(), c.gauge) << c.id;
        EXPECT_EQ(row.statusIsWarning(), c.warning) << c.id;
        EXPECT_EQ(row.hidesQuotaList(), c.hidesQuotas) << c.id;
    }
    AccountView limitsOnly = fixtureRow(page, QStringLiteral("codex-main"));
    // Listing "limits" as unroutable hides the quota list but keeps the gauge, unlike the refused
    // rows, which lose both.
    limitsOnly.noRoute = {QStringLiteral("limits")};
    EXPECT_TRUE(limitsOnly.hidesQuotaList());
    EXPECT_TRUE(limitsOnly.showsGauge());
}

TEST(AccountView, PaceEstimateOnlyForARecentTrustedReading) {
    const auto page = fixturePage();
    const AccountView base = fixtureRow(page, QStringLiteral("claude-work")); // readAt 42 s before, wall in 5.3 h
    // A fresh, trusted reading lets the pace predict the wall 5.3 hours after kFixtureAt.
    EXPECT_EQ(base.paceEstimate(kFixtureAt), kFixtureAt + 5.3 * kHour);
    struct Case {
        const char* why;
        std::function<void(AccountView&)> change;
        double now;
    };
    // No estimate is given when the reading is stale, refused, undated, 30 minutes old or more, or
    // dated after now. None is given either when the predicted wall is already behind now, or when
    // the binding is moved to the seven_day window.
    const Case cases[] = {
        {"stale", [](AccountView& r) { r.stale = true; }, kFixtureAt},
        {"refused", [](AccountView& r) { r.refusal = QStringLiteral("x"); }, kFixtureAt},
        {"no readAt", [](AccountView& r) { r.readAt.reset(); }, kFixtureAt},
        {"reading 30 minutes old", [](AccountView& r) { r.readAt = kFixtureAt - 30 * kMinute; }, kFixtureAt},
        {"reading from the future", [](AccountView& r) { r.readAt = kFixtureAt + 1; }, kFixtureAt},
        {"wall already passed", [](AccountView&) {}, kFixtureAt + 6 * kHour},
        {"pace of another window", [](AccountView& r) { r.binding->window = QStringLiteral("seven_day"); }, kFixtureAt},
    };
    for (const auto& c : cases) {
        AccountView row = base;
        c.change(row);
        EXPECT_FALSE(row.paceEstimate(c.now)) << c.why;
    }
    AccountView edge = base;
    // One unit inside 30 minutes still yields an estimate, so a reading exactly 30 minutes old is
    // already too old.
    edge.readAt = kFixtureAt - 30 * kMinute + 1;
    EXPECT_TRUE(edge.paceEstimate(kFixtureAt));
}

TEST(AccountView, NamesAndCaptionsAreMaskedWhereTheyMayHoldAnAddress) {
    const auto page = fixturePage();
    const auto& work = fixtureRow(page, QStringLiteral("claude-work"));
    // The address inside the parentheses is masked when the wording hides addresses.
    EXPECT_EQ(work.displayName(wording(false)), "Work (ana@studio.example)");
    EXPECT_EQ(work.displayName(wording(false, true)), "Work (•••@•••)");
    // A row without a name shows the localized "Local account".
    EXPECT_EQ(fixtureRow(page, QStringLiteral("codex-ci")).displayName(wording(false)), "Local account");
    EXPECT_EQ(fixtureRow(page, QStringLiteral("codex-ci")).displayName(wording(true)), "Compte local");

    // under "Studio", org "Studio" (a repeat), plan "studio" (a repeat ignoring case)
    EXPECT_EQ(work.caption(wording(false)), QStringLiteral("Studio"));

    struct Case {
        std::optional<QString> name;
        std::optional<QString> under;
        std::optional<QString> org;
        std::optional<QString> plan;
        std::optional<QString> expected;
        bool hidden = false;
    };
    // Under, org and plan are trimmed and joined with " · ". Blanks are skipped, and so are parts
    // that repeat the shown name or an earlier part, ignoring case. A caption left empty becomes
    // no caption at all.
    const Case cases[] = {
        {"Ana", "  Design  ", "Acme", "Pro", "Design · Acme · Pro"},
        {"Acme", "acme ", "Acme", "pro", "pro"},
        {"Ana", "", "  ", {}, std::nullopt},
        {{}, "local account", "Org", {}, "Org"}, // the shown name is "Local account"
        {"x", "bob@corp.example", "Corp", {}, "•••@••• · Corp", true},
        {{}, {}, {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Every case starts from the work row and replaces its name, under and identity.
        AccountView row = work;
        row.name = c.name;
        row.under = c.under;
        // Only org and plan are set; the identity's other fields stay empty.
        row.identity = AccountIdentityView{{}, c.org, c.plan, {}, {}, {}};
        EXPECT_EQ(row.caption(wording(false, c.hidden)), c.expected) << (c.under ? qPrintable(*c.under) : "-");
    }
}

TEST(AccountView, FactsOfTheAccountPage) {
    const auto page = fixturePage();
    // Models are joined with ", ", and the default model is marked in the wording's language.
    EXPECT_EQ(fixtureRow(page, QStringLiteral("codex-main")).modelsFact(wording(false)),
              "Tern-5, tern-5-codex (default)");
    EXPECT_EQ(fixtureRow(page, QStringLiteral("claude-work")).modelsFact(wording(true)),
              "Lumen 4 (par défaut), Brisa 4");
    AccountView noModels = fixtureRow(page, QStringLiteral("codex-ci"));
    EXPECT_EQ(noModels.modelsFact(wording(false)), "");
    // An empty list reads the same as an absent one: an empty string.
    noModels.models = QList<AccountModelView>{};
    EXPECT_EQ(noModels.modelsFact(wording(false)), "");

    const auto& spare = fixtureRow(page, QStringLiteral("codex-spare"));
    // Known measurement names are translated, while an unknown one such as weather passes through
    // unchanged.
    EXPECT_EQ(spare.unavailableMeasurements(wording(false)), "Quotas, Credits, weather");
    EXPECT_EQ(spare.unavailableMeasurements(wording(true)), "Quotas, Crédits, weather");
    EXPECT_EQ(noModels.unavailableMeasurements(wording(false)), "No unavailability reported");
    EXPECT_EQ(measurementName(QStringLiteral("resetCredits"), wording(true)), "Réinitialisations");
    EXPECT_EQ(measurementName(QStringLiteral("spendControl"), wording(false)), "Budget");
    // Unknown names are still masked when they look like an address.
    EXPECT_EQ(measurementName(QStringLiteral("x@y.example"), wording(false, true)), "•••@•••");

    const auto& ambient = fixtureRow(page, QStringLiteral("codex-ci"));
    // codex-ci's commands target "ambient", and it has an empty sign-in name yet still offers
    // sign-in; a named account uses its id for both.
    EXPECT_EQ(ambient.commandTarget(), "ambient");
    EXPECT_EQ(ambient.signInName(), "");
    EXPECT_TRUE(ambient.offersSignIn());
    EXPECT_EQ(spare.commandTarget(), "codex-spare");
    EXPECT_EQ(spare.signInName(), "codex-spare");

    const auto& work = fixtureRow(page, QStringLiteral("claude-work"));
    EXPECT_EQ(work.relief->overage->words(wording(false)), "Allowed");
    EXPECT_EQ(work.relief->creditsWords(wording(true)), "Disponibles");
    EXPECT_DOUBLE_EQ(work.relief->spendControl->remainingShare(), 0.645);
    const auto& cloud = fixtureRow(page, QStringLiteral("gemini-cloud"));
    // Being in use decides the words before the recorded state does.
    EXPECT_EQ(cloud.relief->overage->words(wording(false)), "In use"); // "rejected" but in use
    EXPECT_EQ(cloud.relief->spendControl->remainingShare(), 1.0);      // 250 %
    // remainingShare is kept between 0 and 1, so a negative figure reads 0.0.
    EXPECT_EQ((AccountSpendControlView{-5, {}}.remainingShare()), 0.0);
    EXPECT_EQ((AccountOverageView{QStringLiteral("rejected"), {}, false}.words(wording(true))), "Non autorisé");
    // An unlisted overage state gets a generic phrase rather than its raw word.
    EXPECT_EQ((AccountOverageView{QStringLiteral("pending"), {}, false}.words(wording(false))), "Unrecognized state");

    EXPECT_EQ(work.counters[1].heading(wording(false)), "extra"); // no label: its id
    // A counter's label, when present, is its heading.
    EXPECT_EQ(work.counters[0].heading(wording(false)), "Subscription");
}

TEST(AccountWindowView, Names) {
    struct Case {
        const char* name;
        std::optional<double> minutes;
        const char* english;
        const char* french;
    };
    // Minutes take precedence over the name. A whole number of hours reads in hours, other
    // durations in minutes (120.5 shows as 120), and both 10080 and 43200 read as this week. Only
    // when minutes are absent is the name looked up, and case-sensitively, so Five_Hour shows
    // unchanged.
    const Case cases[] = {
        {"anything", 300, "5-hour window", "Fenêtre de 5 h"},
        {"anything", 90, "90-minute window", "Fenêtre de 90 min"},
        {"anything", 45, "45-minute window", "Fenêtre de 45 min"},
        {"anything", 60, "1-hour window", "Fenêtre de 1 h"},
        {"anything", 120.5, "120-minute window", "Fenêtre de 120 min"},
        {"five_hour", 10080, "This week", "Cette semaine"},
        {"anything", 43200, "This week", "Cette semaine"},
        {"five_hour", {}, "5-hour window", "Fenêtre de 5 h"},
        {"seven_day", {}, "This week", "Cette semaine"},
        {"seven_day_opus", {}, "This week · Opus", "Cette semaine · Opus"},
        {"seven_day_sonnet", {}, "This week · Sonnet", "Cette semaine · Sonnet"},
        {"primary", {}, "Primary window", "Fenêtre principale"},
        {"secondary", {}, "Secondary window", "Fenêtre secondaire"},
        {"Five_Hour", {}, "Five_Hour", "Five_Hour"},
    };
    for (const auto& c : cases) {
        AccountWindowView window{QString::fromUtf8(c.name), 0.5, {}, c.minutes, {}};
        EXPECT_EQ(window.displayName(wording(false)), QString::fromUtf8(c.english)) << c.name;
        EXPECT_EQ(window.displayName(wording(true)), QString::fromUtf8(c.french)) << c.name;
    }
    AccountWindowView other{QStringLiteral("team of a@b.example"), 0.5, {}, {}, {}};
    // An unrecognized name shows as given, with any address in it masked.
    EXPECT_EQ(other.displayName(wording(false, true)), "team of •••@•••");

    // left is 1 minus used and never below zero: 0.3 leaves 0.7 and 1.4 leaves 0.
    EXPECT_DOUBLE_EQ((AccountWindowView{{}, 0.3, {}, {}, {}}.left()), 0.7);
    EXPECT_EQ((AccountWindowView{{}, 1.4, {}, {}, {}}.left()), 0.0);
}

TEST(AccountsGlanceView, PrimaryRowsKindsAndRowsOfAKind) {
    auto glance = fixturePage().view;
    // The duplicate row claude-work-cli is not primary, which leaves ten rows.
    EXPECT_EQ(idsOf(glance.primaryRows()).size(), 10);
    EXPECT_FALSE(idsOf(glance.primaryRows()).contains(QStringLiteral("claude-work-cli")));
    EXPECT_EQ(glance.kinds(), (QStringList{"claude", "codex", "gemini"}));

    // Codex rows follow the offer's id list, not the page's order.
    EXPECT_EQ(idsOf(glance.rowsFor(QStringLiteral("codex"))),
              (QStringList{"codex-ext", "codex-main", "codex-spare", "codex-ci"})); // in the offer's order
    // Gemini has no offer, yet its rows are still listed.
    EXPECT_EQ(idsOf(glance.rowsFor(QStringLiteral("gemini"))), (QStringList{"gemini-lab", "gemini-cloud"})); // no offer
    EXPECT_TRUE(glance.rowsFor(QStringLiteral("other")).isEmpty());

    auto& claudeIds = (*glance.offerByKind)[QStringLiteral("claude")].accountIds;
    // Edits the claude offer in place through offerByKind, mixing a repeated id, a duplicate row's
    // id and another kind's id.
    claudeIds = {"claude-old", "claude-work-cli", "codex-main", "claude-old", "claude-work"};
    // A duplicate and another kind's row are left out; each id of the offer takes the first primary row it names.
    EXPECT_EQ(idsOf(glance.rowsFor(QStringLiteral("claude"))),
              (QStringList{"claude-old", "claude-old", "claude-work"}));
    // An offer with no ids lists no rows, even though claude rows exist.
    claudeIds.clear();
    EXPECT_TRUE(glance.rowsFor(QStringLiteral("claude")).isEmpty());

    EXPECT_EQ(glance.account(QStringLiteral("claude-work-cli"))->duplicateOf, QStringLiteral("claude-work"));
    // An unknown id gives a null pointer rather than a default row.
    EXPECT_EQ(glance.account(QStringLiteral("nobody")), nullptr);
}

TEST(AccountsGlanceView, ConnectionsToTheSameAccount) {
    const auto glance = fixturePage().view;
    struct Case {
        const char* id;
        QStringList expected;
    };
    const Case cases[] = {
        {"claude-work", {"claude-work-cli"}},       // named by twins and pointing to it
        {"claude-personal", {"claude-personal-2"}}, // pointing to it only
        {"codex-ext", {"codex-main"}},              // named by twins only
        {"codex-main", {}},                         // another row names it, which does not count
        {"claude-work-cli", {"claude-work"}},
    };
    // account must find every id here, since its result is dereferenced.
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(glance.connections(*glance.account(QString::fromUtf8(c.id)))), c.expected) << c.id;
}

TEST(AccountsGlanceView, ReadCostConfirmations) {
    auto glance = fixturePage().view;
    // claude-work 0, claude-work-cli 0.25 (a duplicate, still counted), codex-main 0.5
    EXPECT_DOUBLE_EQ(glance.readCost(), 0.75);
    // A readable row with a positive cost makes both the manual refresh and the listed rows ask
    // for a quota confirmation.
    EXPECT_TRUE(glance.refreshCostsQuota());
    EXPECT_TRUE(glance.listedRowsCostQuota());

    struct Case {
        const char* why;
        std::optional<double> first;
        std::optional<double> second;
        bool secondReads;
        bool asks;
    };
    const Case cases[] = {
        {"costs 0 and absent", 0.0, std::nullopt, true, false},
        {"one row costs 0.5", 0.0, 0.5, true, true},
        {"the costly row cannot be read", 0.0, 0.5, false, false},
    };
    for (const auto& c : cases) {
        AccountsGlanceView two = glance;
        // Two-row glances isolate how one row's cost and ability to read decide the confirmation.
        two.rows = {glance.rows[0], glance.rows[6]};
        two.rows[0].readCost = c.first;
        two.rows[1].readCost = c.second;
        // A row that cannot be read adds nothing, so its 0.5 asks for no confirmation; an absent
        // cost counts like zero.
        two.rows[1].verbs.read = c.secondReads;
        EXPECT_EQ(two.refreshCostsQuota(), c.asks) << c.why;
        EXPECT_EQ(two.listedRowsCostQuota(), c.asks) << c.why;
    }
    // Only the manual refresh of all accounts counts duplicates.
    AccountsGlanceView duplicateOnly = glance;
    // Keeps claude-work, costing 0, with its duplicate costing 0.25.
    duplicateOnly.rows = {glance.rows[0], glance.rows[1]};
    EXPECT_TRUE(duplicateOnly.refreshCostsQuota());
    EXPECT_FALSE(duplicateOnly.listedRowsCostQuota());
}

// boundWindow takes the first counter whose id matches the binding's counter, then the first
// window in it with the binding's window name; a miss at either step gives null.
TEST(AccountView, BoundWindowFindsTheFirstCounterOfItsIdAndTheWindowOfItsName) {
    auto window = [](const char* name, double used) {
        AccountWindowView value;
        value.name = name;
        value.used = used;
        return value;
    };
    auto counter = [](const char* id, QList<AccountWindowView> windows) {
        AccountCounterView value;
        value.id = id;
        value.windows = std::move(windows);
        return value;
    };
    // Two counters share the id session, and the first holds two windows named 5h with different
    // use, so each row below shows which one is picked.
    const QList<AccountCounterView> counters{
        counter("session", {window("5h", 0.25), window("week", 0.5), window("5h", 0.9)}),
        counter("tall", {window("week", 0.75)}),
        counter("session", {window("month", 0.1)}),
    };
    struct Row {
        const char* what;
        std::optional<AccountBindingView> binding;
        std::optional<double> used;
    };
    const Row rows[] = {
        {"no binding", std::nullopt, std::nullopt},
        {"first window of that name", AccountBindingView{"session", "5h"}, 0.25},
        {"second counter", AccountBindingView{"tall", "week"}, 0.75},
        {"absent counter", AccountBindingView{"wide", "week"}, std::nullopt},
        {"window the counter lacks", AccountBindingView{"tall", "5h"}, std::nullopt},
        // A later counter with the same id is not searched.
        {"window only in a later twin", AccountBindingView{"session", "month"}, std::nullopt},
    };
    for (const auto& row : rows) {
        AccountView account;
        account.counters = counters;
        account.binding = row.binding;
        const AccountWindowView* found = account.boundWindow();
        // A window must be found exactly when a use is expected, and it must be the one with that
        // use.
        ASSERT_EQ(found != nullptr, row.used.has_value()) << row.what;
        if (found) {
            EXPECT_EQ(found->used, *row.used) << row.what;
        }
    }
}
} // namespace
} // namespace ombrix
