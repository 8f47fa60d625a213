/*
 * Checks that NativeBalance turns a page's offer and fleet wall for the kind "claude" into four
 * texts (headline, detail, caption and coverage) in English and French. Each case builds a state
 * with `page` and `offer`, then `read` wraps it in an AccountsPresentation and a NativeBalance
 * fixed at kBalanceNow and collects the texts. Expected times come from NativeFormat using the
 * same now, so the cases pin wording and rules rather than the clock. A second test covers a
 * missing page, a null or foreign wall entry, a dropped wall map and an unknown kind.
 */
#include "accounts/window/NativeBalance.h"

#include "design/NativeFormat.h"

#include "WindowTestPrinters.h"

#include "accounts/records/RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ombrix {
namespace {

// The fixed now, in milliseconds since the epoch. Every NativeBalance and every expected time is
// computed against it, so no case depends on the real clock.
constexpr double kBalanceNow = 1'765'700'000'000;
using test::kMinute;

// Builds an offer of `total` accounts, `free` of them free and `known` of them measured.
// remainingShare is always 0.5, and no case here varies it.
AccountAgentOffer offer(qint64 total, qint64 free, qint64 known, bool margin = true,
                        std::optional<double> resetAt = std::nullopt) {
    AccountAgentOffer o;
    o.total = total;
    o.freeCount = free;
    o.knownCount = known;
    o.hasMargin = margin;
    o.resetAt = resetAt;
    o.remainingShare = 0.5;
    return o;
}

// A page of one kind "claude", read `age` ms before now, with an optional offer and wall.
AccountsPageState page(const QString& locale, std::optional<AccountAgentOffer> o, std::optional<double> wall,
                       double age = 5 * kMinute) {
    AccountsPageState state;
    state.locale = locale;
    // The reading is taken `age` ms before now. A negative age puts it in the future, which is how
    // the "reading from the future" row is built.
    state.view.at = kBalanceNow - age;
    // offerByKind is filled only when an offer is given; the "no offer" rows rely on leaving it
    // untouched.
    if (o)
        state.view.offerByKind = QMap<QString, AccountAgentOffer>{{QStringLiteral("claude"), *o}};
    // The wall map always gets a "claude" entry, possibly nullopt. This exercises a null entry, as
    // distinct from a missing map, which the second test reaches with reset().
    state.view.fleetWall = QMap<QString, std::optional<double>>{{QStringLiteral("claude"), wall}};
    return state;
}

// The four strings each row compares. All four must match for a case to pass.
struct Texts {
    QString headline;
    QString detail;
    QString caption; // empty: no offer, no caption
    QString coverage;
};

// Caption and coverage need an offer, so they are read only when offer() returns one. Otherwise
// they stay empty, matching the `{}` in the no-offer rows.
Texts read(const std::optional<AccountsPageState>& state) {
    const AccountsPresentation presentation(state);
    const NativeBalance balance(state, presentation, kBalanceNow);
    Texts t{balance.shortBalance(QStringLiteral("claude")), balance.balanceDetail(QStringLiteral("claude")), {}, {}};
    if (const auto o = balance.offer(QStringLiteral("claude"))) {
        t.caption = balance.balanceCaption(QStringLiteral("claude"), *o);
        t.coverage = balance.coverage(*o);
    }
    return t;
}

// Both helpers format with the same now that NativeBalance gets, so a relative or day-dependent
// form matches what the balance prints.
QDateTime nowDate() { return QDateTime::fromMSecsSinceEpoch(qint64(kBalanceNow)); }
QString forecast(double at, const char* locale) {
    return NativeFormat::forecastTime(at, QString::fromLatin1(locale), nowDate());
}
QString fullTime(double at, const char* locale) {
    return NativeFormat::time(at, QString::fromLatin1(locale), nowDate());
}

TEST(NativeBalance, ReadsTheOfferAndTheWallInBothLanguages) {
    // The wall is 120 minutes ahead and the reset 90 minutes ahead. Both are far enough from now
    // to count as future times, yet they differ, so a caption quoting the wrong one would fail.
    const double wall = kBalanceNow + 120 * kMinute;
    const double reset = kBalanceNow + 90 * kMinute;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Each row has a case name for failure messages, locale, offer, wall, reading age and the four
    // expected texts. The rows show several rules. A wall counts only while the reading is under
    // 30 minutes old and not in the future. Rows with hasMargin false and a NaN, infinite or
    // present wall read "Running low". With none free, the detail names the reset, or says it is
    // unknown when the reset is past, absent or NaN. A knownCount below total gives a
    // partial-reading coverage.
    const struct Row {
        const char* name;
        const char* locale;
        std::optional<AccountAgentOffer> offer;
        std::optional<double> wall;
        double age;
        Texts expected;
    } rows[] = {
        {"free accounts, no wall",
         "en_US",
         offer(3, 2, 3),
         std::nullopt,
         5 * kMinute,
         {"Available", "2 of 3 accounts available", "2 of 3 accounts available", "3 accounts measured"}},
        {"the same in French",
         "fr_FR",
         offer(3, 2, 3),
         std::nullopt,
         5 * kMinute,
         {"Disponible", "2 comptes disponibles sur 3", "2 comptes disponibles sur 3", "3 comptes mesurés"}},
        {"a wall ahead of a recent reading",
         "en_US",
         offer(3, 2, 3),
         wall,
         5 * kMinute,
         {"Until " + forecast(wall, "en_US"), "2 of 3 accounts available\nUntil the next limit, at the current pace",
          "2 of 3 accounts available · at the current pace", "3 accounts measured"}},
        {"a wall, in French",
         "fr_FR",
         offer(3, 2, 3),
         wall,
         5 * kMinute,
         {"Jusqu’à " + forecast(wall, "fr_FR"),
          "2 comptes disponibles sur 3\nAvant la prochaine limite, au rythme actuel",
          "2 comptes disponibles sur 3 · au rythme actuel", "3 comptes mesurés"}},
        // The glance is old from exactly 30 minutes on, and a reading from the future is not trusted.
        {"a reading 30 minutes old",
         "en_US",
         offer(3, 2, 3),
         wall,
         30 * kMinute,
         {"Available", "2 of 3 accounts available", "2 of 3 accounts available", "3 accounts measured"}},
        {"a reading just under 30 minutes old",
         "en_US",
         offer(3, 2, 3),
         wall,
         30 * kMinute - 1,
         {"Until " + forecast(wall, "en_US"), "2 of 3 accounts available\nUntil the next limit, at the current pace",
          "2 of 3 accounts available · at the current pace", "3 accounts measured"}},
        {"a reading from the future",
         "en_US",
         offer(3, 2, 3),
         wall,
         -1,
         {"Available", "2 of 3 accounts available", "2 of 3 accounts available", "3 accounts measured"}},
        {"a wall not a number",
         "en_US",
         offer(3, 2, 3, false),
         nan,
         5 * kMinute,
         {"Running low", "2 of 3 accounts available", "2 of 3 accounts available", "3 accounts measured"}},
        {"an infinite wall",
         "en_US",
         offer(3, 2, 3, false),
         infinity,
         5 * kMinute,
         {"Running low", "2 of 3 accounts available", "2 of 3 accounts available", "3 accounts measured"}},
        {"a wall now",
         "en_US",
         offer(3, 2, 3, false),
         kBalanceNow,
         5 * kMinute,
         {"Running low", "2 of 3 accounts available", "2 of 3 accounts available", "3 accounts measured"}},
        {"one of one free",
         "fr_FR",
         offer(1, 1, 1),
         std::nullopt,
         5 * kMinute,
         {"Disponible", "1 compte disponible sur 1", "1 compte disponible sur 1", "1 compte mesuré"}},
        {"one of one free, in English",
         "en_US",
         offer(1, 1, 1),
         std::nullopt,
         5 * kMinute,
         {"Available", "1 of 1 account available", "1 of 1 account available", "1 account measured"}},
        // French agrees with the free count, English with the total.
        {"one of two free",
         "fr_FR",
         offer(2, 1, 2),
         std::nullopt,
         5 * kMinute,
         {"Disponible", "1 compte disponible sur 2", "1 compte disponible sur 2", "2 comptes mesurés"}},
        {"one of two free, in English",
         "en_US",
         offer(2, 1, 2),
         std::nullopt,
         5 * kMinute,
         {"Available", "1 of 2 accounts available", "1 of 2 accounts available", "2 accounts measured"}},
        {"partly measured",
         "en_US",
         offer(2, 1, 1),
         std::nullopt,
         5 * kMinute,
         {"Available", "1 of 2 accounts available", "1 of 2 accounts available", "Partial reading · 1 of 2 accounts"}},
        {"partly measured, in French",
         "fr_FR",
         offer(2, 1, 1),
         std::nullopt,
         5 * kMinute,
         {"Disponible", "1 compte disponible sur 2", "1 compte disponible sur 2",
          "Lecture partielle · 1 sur 2 comptes"}},
        {"none free with a reset ahead",
         "en_US",
         offer(2, 0, 2, false, reset),
         std::nullopt,
         5 * kMinute,
         {"Out of quota", "Back: " + fullTime(reset, "en_US"),
          "Resets: " + forecast(reset, "en_US") + " · 0/2 available", "2 accounts measured"}},
        {"none free with a reset ahead, in French",
         "fr_FR",
         offer(2, 0, 2, false, reset),
         std::nullopt,
         5 * kMinute,
         {"Épuisé", "Retour : " + fullTime(reset, "fr_FR"),
          "Retour : " + forecast(reset, "fr_FR") + " · 0/2 disponibles", "2 comptes mesurés"}},
        {"none of one free",
         "fr_FR",
         offer(1, 0, 1, false, reset),
         std::nullopt,
         5 * kMinute,
         {"Épuisé", "Retour : " + fullTime(reset, "fr_FR"),
          "Retour : " + forecast(reset, "fr_FR") + " · 0/1 disponible", "1 compte mesuré"}},
        {"none free, reset past",
         "en_US",
         offer(2, 0, 2, false, kBalanceNow - 1),
         std::nullopt,
         5 * kMinute,
         {"Out of quota", "Next reset unknown", "Reset unknown · 0/2 available", "2 accounts measured"}},
        {"none free, no reset",
         "fr_FR",
         offer(2, 0, 2, false),
         std::nullopt,
         5 * kMinute,
         {"Épuisé", "Prochain retour inconnu", "Retour inconnu · 0/2 disponibles", "2 comptes mesurés"}},
        {"none free, reset not a number",
         "en_US",
         offer(2, 0, 2, false, nan),
         std::nullopt,
         5 * kMinute,
         {"Out of quota", "Next reset unknown", "Reset unknown · 0/2 available", "2 accounts measured"}},
        {"nothing measured",
         "en_US",
         offer(2, 1, 0),
         std::nullopt,
         5 * kMinute,
         {"Not measured", "No quota has been measured", "No quota has been measured",
          "Partial reading · 0 of 2 accounts"}},
        // The wall rule comes first for the headline, not for the explanation.
        {"nothing measured, with a wall",
         "en_US",
         offer(2, 1, 0),
         wall,
         5 * kMinute,
         {"Until " + forecast(wall, "en_US"), "No quota has been measured", "No quota has been measured",
          "Partial reading · 0 of 2 accounts"}},
        {"no offer, no wall",
         "en_US",
         std::nullopt,
         std::nullopt,
         5 * kMinute,
         {"Not measured", "No reading available", {}, {}}},
        {"no offer, no wall, in French",
         "fr_FR",
         std::nullopt,
         std::nullopt,
         5 * kMinute,
         {"Mesure inconnue", "Aucune lecture disponible", {}, {}}},
        {"no offer, a wall",
         "en_US",
         std::nullopt,
         wall,
         5 * kMinute,
         {"Until " + forecast(wall, "en_US"), "Until the next limit, at the current pace", {}, {}}},
    };
    // The state is optional because read, like NativeBalance, also accepts no page at all. Every
    // row builds one.
    for (const Row& row : rows) {
        const std::optional<AccountsPageState> state =
            page(QString::fromLatin1(row.locale), row.offer, row.wall, row.age);
        const Texts got = read(state);
        EXPECT_EQ(got.headline, row.expected.headline) << row.name;
        EXPECT_EQ(got.detail, row.expected.detail) << row.name;
        EXPECT_EQ(got.caption, row.expected.caption) << row.name;
        EXPECT_EQ(got.coverage, row.expected.coverage) << row.name;
    }
}

TEST(NativeBalance, WithoutAPageOrAKindNothingIsKnown) {
    const std::optional<AccountsPageState> none;
    // There is no state to take a locale from, so English is passed to the presentation directly.
    const AccountsPresentation presentation(none, QStringLiteral("en_US"));
    const NativeBalance balance(none, presentation, kBalanceNow);
    EXPECT_FALSE(balance.offer(QStringLiteral("claude")));
    // With no page there is neither an offer nor a forecast, and the headline falls back to "Not
    // measured".
    EXPECT_FALSE(balance.forecast(QStringLiteral("claude")));
    EXPECT_EQ(balance.shortBalance(QStringLiteral("claude")), QStringLiteral("Not measured"));

    // A null entry and a missing map read as no wall; an entry for another kind is not this kind's.
    std::optional<AccountsPageState> state = page(QStringLiteral("en_US"), offer(1, 1, 1), std::nullopt);
    // A wall for "codex" must not leak into "claude", whose own entry stays nullopt, so no
    // forecast is expected.
    state->view.fleetWall->insert(QStringLiteral("codex"), kBalanceNow + kMinute);
    const AccountsPresentation english(state);
    EXPECT_FALSE(NativeBalance(state, english, kBalanceNow).forecast(QStringLiteral("claude")));
    // Dropping the whole wall map must also give no forecast rather than fail.
    state->view.fleetWall.reset();
    EXPECT_FALSE(NativeBalance(state, english, kBalanceNow).forecast(QStringLiteral("claude")));
    // The offer map holds only "claude", so any other kind gets no offer.
    EXPECT_FALSE(NativeBalance(state, english, kBalanceNow).offer(QStringLiteral("gemini")));
}

} // namespace
} // namespace ombrix
