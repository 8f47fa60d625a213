/*
 * Tests how the accounts page is presented, built from an optional page state and a system locale:
 * which language and locale apply, how addresses are masked, which accounts are listed and in what
 * order, and how accounts, providers and projects are named. Each test takes the fixture page,
 * sets the fields under test, builds a presentation and checks what it answers. A presentation
 * follows later changes to the state it was built on, so one tests its order rules by rewriting
 * that state between calls.
 */
#include "accounts/service/AccountsPresentation.h"

#include "accounts/records/RecordsTestSupport.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::fixturePage;

// Reduces listed rows to their ids, keeping order and repeats, so a whole listing compares in one
// check.
QStringList ids(const QList<AccountView>& rows) {
    QStringList found;
    for (const auto& row : rows)
        found << row.id;
    return found;
}

// A bare account with only an id and a kind, for rows the fixture lacks.
AccountView row(const QString& id, const QString& kind) {
    AccountView account;
    account.id = id;
    account.kind = kind;
    return account;
}

// The page's locale wins whenever a page is given; French is chosen when the lower-cased
// identifier starts with "fr", so "FR_ca" counts as French while the system's "FR_fr" does not.
// The locale itself is returned unchanged.
TEST(AccountsPresentation, LanguageFollowsThePageElseTheSystemLocale) {
    const struct {
        std::optional<QString> pageLocale;
        QString systemLocale;
        bool french;
        QString locale;
    } rows[] = {
        {std::nullopt, "fr_FR", true, "fr_FR"},
        {std::nullopt, "en_US", false, "en_US"},
        // Only the page's identifier is lower-cased before the test.
        {std::nullopt, "FR_fr", false, "FR_fr"},
        {"FR_ca", "en_US", true, "FR_ca"},
        {"en", "fr_FR", false, "en"},
        {"fr", "en_US", true, "fr"},
    };
    for (const auto& r : rows) {
        std::optional<AccountsPageState> state;
        // Rows without a page locale build no page at all, so only the system locale can decide.
        if (r.pageLocale) {
            state = fixturePage();
            state->locale = *r.pageLocale;
        }
        const AccountsPresentation p(state, r.systemLocale);
        EXPECT_EQ(p.french(), r.french) << r.systemLocale.toStdString();
        EXPECT_EQ(p.locale(), r.locale);
        EXPECT_EQ(p.text("oui", "yes"), r.french ? "oui" : "yes");
    }
}

// Every query must answer empty or false rather than fail, and text passes through unmasked.
TEST(AccountsPresentation, WithoutAPageEverythingIsEmpty) {
    const std::optional<AccountsPageState> none;
    const AccountsPresentation p(none, "en_US");
    EXPECT_TRUE(p.rows().isEmpty());
    EXPECT_TRUE(p.kinds().isEmpty());
    EXPECT_TRUE(p.rows("claude").isEmpty());
    EXPECT_TRUE(p.demand("claude").isEmpty());
    EXPECT_FALSE(p.account("claude-work"));
    EXPECT_FALSE(p.hidden());
    EXPECT_FALSE(p.gesture("claude"));
    EXPECT_FALSE(p.benefit(AgentAdvice{}, test::kFixtureAt));
    EXPECT_EQ(p.display("ana@studio.example"), "ana@studio.example");
}

// Masking keeps up to two leading characters of the name part, fewer for short names ("ab" keeps
// "a", "c" keeps none), and only the last label of the domain. A domain needs a dot and a final
// label of at least two letters, so "localhost", "c" and "c0m" stay as written.
TEST(AccountsPresentation, MasksOnlyTheAddressesInAText) {
    const struct {
        QString text;
        QString masked;
    } rows[] = {
        {"Work (alice@studio.example)", "Work (al••••@••••.example)"},
        {"ab@x.io and c@y.fr", "a••••@••••.io and ••••@••••.fr"},
        {"first.last+tag@mail.co.uk", "fi••••@••••.uk"},
        {"élodie@société.fr", "él••••@••••.fr"},
        {"𝐚𝐛𝐜@math.example", "𝐚𝐛••••@••••.example"},
        {"𝐚𝐛@math.example", "𝐚••••@••••.example"},
        // Marks and invisible characters inside an address hide with it.
        {"jose\u0301@example.com", "jo••••@••••.com"},
        {"alice\u00AD@example.com", "al••••@••••.com"},
        {"abcd\u200Bx@example.com", "ab••••@••••.com"},
        {"bob@exa\u0301mple.com", "bo••••@••••.com"},
        {"no address here", "no address here"},
        {"me@localhost", "me@localhost"},
        {"me@example.c", "me@example.c"},
        {"me@example.c0m", "me@example.c0m"},
        {"", ""},
    };
    std::optional<AccountsPageState> state = fixturePage();
    state->emailsHidden = true;
    const AccountsPresentation hidden(state, "en_US");
    for (const auto& r : rows)
        EXPECT_EQ(hidden.display(r.text), r.masked) << r.text.toStdString();

    // Masking applies only when hiding is set true; false and unset both leave the text whole.
    state->emailsHidden = false;
    EXPECT_EQ(AccountsPresentation(state, "en_US").display(rows[0].text), rows[0].text);
    state->emailsHidden.reset();
    EXPECT_EQ(AccountsPresentation(state, "en_US").display(rows[0].text), rows[0].text);
}

TEST(AccountsPresentation, ListsAccountsInDisplayOrder) {
    std::optional<AccountsPageState> state = fixturePage();
    // The state is changed after this line, and the presentation's later answers must show those
    // changes.
    const AccountsPresentation p(state, "en_US");

    // Rows that repeat another account are not listed, yet can still be found.
    EXPECT_FALSE(ids(p.rows()).contains("claude-work-cli"));
    ASSERT_TRUE(p.account("claude-work-cli"));
    EXPECT_EQ(p.account("claude-work-cli")->duplicateOf, "claude-work");
    EXPECT_FALSE(p.account("nobody"));
    EXPECT_EQ(p.kinds(), (QList<QString>{"claude", "codex", "gemini"}));
    EXPECT_EQ(p.demand("claude").size(), 3);
    EXPECT_TRUE(p.demand("gemini").isEmpty());

    // An offer for the kind orders the list and may repeat an id; ids with no row and rows marked
    // as duplicates are dropped. With no offer, the kind's rows keep page order, so "x" of another
    // kind and "dup" never appear.
    const struct {
        std::optional<QStringList> offer;
        QStringList expected;
    } orders[] = {
        {QStringList{"b", "a"}, {"b", "a"}},         {QStringList{}, {}},      {std::nullopt, {"a", "b", "c"}},
        {QStringList{"a", "gone", "a"}, {"a", "a"}}, {QStringList{"dup"}, {}},
    };
    for (const auto& order : orders) {
        state->view.rows = {row("a", "k"), row("b", "k"), row("x", "other"), row("c", "k"), row("dup", "k")};
        state->view.rows.last().duplicateOf = "a";
        // Emplacing replaces the whole map, clearing the previous round's offer.
        state->view.offerByKind.emplace();
        if (order.offer)
            (*state->view.offerByKind)["k"].accountIds = *order.offer;
        EXPECT_EQ(ids(p.rows("k")), order.expected) << order.offer.value_or(QStringList{"-"}).join(',').toStdString();
    }

    // Kinds follow the order in which each first appears among the rows.
    state->view.rows = {row("1", "codex"), row("2", "claude"), row("3", "codex")};
    EXPECT_EQ(p.kinds(), (QList<QString>{"codex", "claude"}));
}

TEST(AccountsPresentation, NamesAccountsProvidersAndProjects) {
    std::optional<AccountsPageState> state = fixturePage();
    state->emailsHidden = true;
    AccountView local = row("x", "claude");
    AccountView named = *fixturePage().view.account("claude-work");
    // An account without a label gets the localized local name; a labelled one shows its masked
    // address.
    for (const auto& [locale, localName] : {std::pair{"en", "Local account"}, std::pair{"fr_FR", "Compte local"}}) {
        state->locale = locale;
        const AccountsPresentation p(state, "en_US");
        EXPECT_EQ(p.name(local), localName);
        EXPECT_EQ(p.name(named), "Work (an••••@••••.example)");
    }

    const AccountsPresentation p(state, "en_US");
    const struct {
        QString kind;
        QString name;
    } providers[] = {
        {"claude", "Claude"}, {"codex", "Codex"}, {"gemini", "Gemini"}, {"TIDE pool", "Tide Pool"}, {"", ""}};
    // Each word of the kind is capitalized, so "TIDE pool" becomes "Tide Pool".
    for (const auto& r : providers)
        EXPECT_EQ(AccountsPresentation::provider(r.kind), r.name) << r.kind.toStdString();

    // A project is named by its last path segment, a trailing slash ignored, and an address in it
    // is masked.
    for (const QString path : {"/home/ana/site", "/home/ana/site/", "site"})
        EXPECT_EQ(p.project(path), "site") << path.toStdString();
    EXPECT_EQ(p.project("/srv/ana@studio.example"), "an••••@••••.example");
}

} // namespace
} // namespace ombrix
