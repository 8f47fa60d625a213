/*
 * Tests AccountsPageState, the whole accounts page record with its glance view, settings and CLI
 * details, together with the time rules of AccountsGlanceView. Each test starts from the shared
 * fixture through fixturePageJson or fixturePage. The page is checked for an exact write-back, for
 * being refused whole when one part is malformed, and for tolerating optional and unknown members.
 * Its derived readings such as locale and rotation, the static setters that change a held page,
 * and the age and forecast rules of readings are checked as well.
 */
#include "accounts/records/AccountsPageState.h"
#include "RecordsTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ombrix {
namespace {

using test::fixturePage;
using test::fixturePageJson;
using test::kFixtureAt;
using test::kMinute;

TEST(AccountsPageState, FixtureReadsWritesAndReadsBackEqual) {
    const codec::Json json = fixturePageJson();
    const auto page = codec::fromJson<AccountsPageState>(json);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->view.rows.size(), 12);
    EXPECT_EQ(page->kinds.size(), 3);

    // Writing carries every member the fixture holds, the nulls of the maps included.
    const codec::Json written = codec::toJson(*page);
    // Equality with the input means writing adds no member and drops none.
    EXPECT_EQ(written, json);
    EXPECT_TRUE(written["view"]["adviceByKind"]["codex"].is_null());
    EXPECT_TRUE(written["view"]["fleetWall"]["codex"].is_null());

    const auto again = codec::decode<AccountsPageState>(codec::encode(*page));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *page);

    // One changed field anywhere makes the pages differ.
    auto changed = *page;
    // A change of 0.01 in one deeply nested window value is enough, so page equality reaches down
    // to the innermost records.
    changed.view.rows[0].counters[0].windows[1].used += 0.01;
    EXPECT_NE(changed, *page);
}

TEST(AccountsPageState, OneMalformedPartMakesThePageUnreadable) {
    struct Case {
        const char* why;
        const char* pointer;
        codec::Json value; // discarded when `erase` is true
        bool erase = false;
    };
    // Each case names one place by JSON pointer and either erases that member or overwrites it
    // with a bad value. A removed required member, a null where none is allowed, a value of the
    // wrong type, a fractional count, an empty object for an optional record and a page that is an
    // array must each refuse the whole page.
    const Case cases[] = {
        {"row without verbs", "/view/rows/4/verbs", {}, true},
        {"row without twins", "/view/rows/7/twins", {}, true},
        {"row without spans", "/view/rows/0/spans", {}, true},
        {"row with null standing", "/view/rows/2/standing", nullptr},
        {"ambient given 1", "/view/rows/8/ambient", 1},
        {"demand session with null launchedByOmbrix", "/view/demandByKind/claude/1/launchedByOmbrix", nullptr},
        {"demand session without launchedByOmbrix", "/view/demandByKind/codex/0/launchedByOmbrix", {}, true},
        {"control holder given 2.5", "/view/demandByKind/claude/0/control/holder", 2.5},
        {"kind without reads", "/kinds/1/reads", {}, true},
        {"usage without activity", "/view/usageByKind/claude/activity", {}, true},
        {"account usage without daily", "/view/rows/0/usageByTranscript/daily", {}, true},
        {"title without heads", "/view/title/heads", {}, true},
        {"sounds given a text", "/sounds", "yes"},
        {"advice with a text holder", "/view/adviceByKind/gemini/holder", "2"},
        {"window used given a text", "/view/rows/6/counters/0/windows/0/used", "0.3"},
        {"counts value with a fraction", "/view/counts/accounts", 12.5},
        {"bad optional record", "/view/rows/0/relief/overage", codec::Json::object()},
        {"page is an array", "", codec::Json::array()},
    };
    for (const auto& c : cases) {
        codec::Json json = fixturePageJson();
        const codec::Json::json_pointer pointer(c.pointer);
        // Erasing goes through the parent found with parent_pointer and removes the key named by
        // the pointer's last token. Otherwise operator[] writes the bad value in place, and the
        // empty pointer replaces the whole page.
        if (c.erase)
            json.at(pointer.parent_pointer()).erase(pointer.back());
        else
            json[pointer] = c.value;
        EXPECT_FALSE(codec::fromJson<AccountsPageState>(json)) << c.why;
        // Both entry points, fromJson on a parsed tree and decode on text, must refuse the same
        // damage.
        EXPECT_FALSE(codec::decode<AccountsPageState>(json.dump())) << c.why;
    }

    // The whole page is refused, but a diagnostic can still tell where.
    codec::Json json = fixturePageJson();
    json["view"]["rows"][4].erase("verbs");
    codec::Trail trail;
    EXPECT_FALSE(codec::fromJson<AccountsPageState>(json, &trail));
    // The trail names the failing member as a dotted path, with array indexes written in brackets.
    EXPECT_EQ(trail.where, "view.rows.[4].verbs");
}

TEST(AccountsPageState, OptionalPartsMayBeMissingOrNullAndUnknownKeysAreIgnored) {
    struct Case {
        const char* pointer;
        codec::Json value;
    };
    // Null is accepted for these optional members, and members the record does not define are
    // skipped rather than refused.
    const Case cases[] = {
        {"/sounds", nullptr},
        {"/view/rows/0/models", nullptr},
        {"/view/demandByKind/claude/0/targets", nullptr},
        {"/view/rows/0/usageByTranscript/window", nullptr},
        {"/view/futureField", codec::Json::array({1, "x"})},
        {"/view/rows/3/somethingNew", true},
    };
    for (const auto& c : cases) {
        codec::Json json = fixturePageJson();
        json[codec::Json::json_pointer(c.pointer)] = c.value;
        EXPECT_TRUE(codec::fromJson<AccountsPageState>(json)) << c.pointer;
    }
    codec::Json json = fixturePageJson();
    // With sounds and cliCommand removed, the following checks show soundsOn defaulting to true
    // and command falling back to ombrix. An empty terminals list offers no terminal and has no
    // first one.
    json.erase("sounds");
    json.erase("cliCommand");
    json["terminals"] = codec::Json::array();
    const auto page = codec::fromJson<AccountsPageState>(json);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->sounds);
    EXPECT_TRUE(page->soundsOn());
    EXPECT_EQ(page->command(), "ombrix");
    EXPECT_FALSE(page->offersTerminals());
    EXPECT_FALSE(page->firstTerminal());
    // An absent sounds is left out when written rather than written as null.
    EXPECT_FALSE(codec::toJson(*page).contains("sounds"));
}

TEST(AccountsPageState, PageReadings) {
    auto page = fixturePage();
    EXPECT_TRUE(page.french());
    EXPECT_FALSE(page.hidden());
    EXPECT_EQ(page.firstTerminal(), QStringLiteral("org.example.Terminal"));
    EXPECT_FALSE(page.needsKindFilter(QStringLiteral("claude")));
    EXPECT_TRUE(page.needsKindFilter(QStringLiteral("codex")));

    struct Locale {
        const char* locale;
        bool french;
    };
    // French and FR followed by _ or - count as French. A language other than fr, an empty text
    // and a lone f do not.
    for (const auto& c : {Locale{"fr_FR", true}, Locale{"FR-ca", true}, Locale{"en_FR", false}, Locale{"", false},
                          Locale{"f", false}}) {
        page.locale = QString::fromUtf8(c.locale);
        EXPECT_EQ(page.french(), c.french) << c.locale;
    }
    page.sounds = false;
    EXPECT_FALSE(page.soundsOn());
    page.emailsHidden = true;
    EXPECT_TRUE(page.hidden());
}

TEST(AccountsPageState, RotationSwitches) {
    auto page = fixturePage(); // claude on, codex off, gemini not designated
    EXPECT_TRUE(page.rotationShown());
    EXPECT_TRUE(page.rotationOn(QStringLiteral("claude")));
    EXPECT_FALSE(page.rotationOn(QStringLiteral("codex")));
    // Automatic rotation needs every designated kind switched on, and codex is off here.
    EXPECT_FALSE(page.automaticRotationOn());
    EXPECT_EQ(page.designatedKinds().size(), 2);

    page.rotation = QMap<QString, bool>{}; // every designated kind missing: all on
    EXPECT_TRUE(page.rotationOn(QStringLiteral("codex")));
    EXPECT_TRUE(page.automaticRotationOn());

    page.rotation = QMap<QString, bool>{{QStringLiteral("gemini"), false}}; // an undesignated kind does not count
    EXPECT_TRUE(page.automaticRotationOn());

    // With no rotation map at all, the rotation control is not shown.
    page.rotation.reset();
    EXPECT_FALSE(page.rotationShown());
}

TEST(AccountsPageState, RepliesChangeSingleFieldsOnlyWhileAPageIsHeld) {
    // Every setter given an empty optional returns false and leaves it empty.
    std::optional<AccountsPageState> none;
    EXPECT_FALSE(AccountsPageState::replaceView(none, fixturePage().view));
    EXPECT_FALSE(AccountsPageState::setSounds(none, false));
    EXPECT_FALSE(AccountsPageState::setKindFilter(none, QStringLiteral("codex")));
    EXPECT_FALSE(none);

    std::optional<AccountsPageState> held = fixturePage();
    const AccountsPageState before = *held;

    // The new view is a changed copy, with a later time and one row fewer, so replaceView must
    // take it whole.
    AccountsGlanceView glance = held->view;
    glance.at += 5 * kMinute;
    glance.rows.removeLast();
    EXPECT_TRUE(AccountsPageState::replaceView(held, glance));
    EXPECT_EQ(held->view, glance);

    EXPECT_TRUE(AccountsPageState::setEmailsHidden(held, true));
    EXPECT_TRUE(AccountsPageState::setSounds(held, false));
    EXPECT_TRUE(AccountsPageState::setNotifyOnce(held, false));
    EXPECT_TRUE(AccountsPageState::setRotation(held, {{QStringLiteral("codex"), true}}));
    EXPECT_TRUE(AccountsPageState::setKindFilter(held, std::nullopt));
    EXPECT_TRUE(AccountsPageState::setPriorityProject(held, std::nullopt));
    // setInstalledCli sets both the cli record and the command text that command() then returns.
    EXPECT_TRUE(AccountsPageState::setInstalledCli(held, CliWrapperView{"elsewhere", "/usr/bin/ombrix"},
                                                   QStringLiteral("omb")));

    EXPECT_EQ(held->emailsHidden, true);
    EXPECT_EQ(held->sounds, false);
    EXPECT_FALSE(held->notifyOnce);
    EXPECT_EQ(held->rotation, (QMap<QString, bool>{{QStringLiteral("codex"), true}})); // the whole map, not merged
    EXPECT_FALSE(held->kindFilter);
    EXPECT_FALSE(held->priorityProject);
    EXPECT_EQ(held->cli->state, "elsewhere");
    EXPECT_EQ(held->command(), "omb");

    // Everything else stays as it was.
    auto expected = before;
    expected.view = glance;
    expected.emailsHidden = true;
    expected.sounds = false;
    expected.notifyOnce = false;
    expected.rotation = held->rotation;
    expected.kindFilter.reset();
    expected.priorityProject.reset();
    expected.cli = held->cli;
    expected.cliCommand = held->cliCommand;
    EXPECT_EQ(*held, expected);
}

TEST(AccountsGlanceView, OldReadingsFromExactlyThirtyMinutes) {
    struct Case {
        double age;
        bool old;
        bool recent;
    };
    // Age is now minus the reading time. A reading is old from 1'800'000 on and recent below it,
    // and a negative age makes it neither.
    const Case cases[] = {
        {0, false, true},
        {29 * kMinute, false, true},
        {1'799'999, false, true},
        {1'800'000, true, false},
        {2 * 1'800'000, true, false},
        {-1, false, false}, // a reading from the future is neither old nor recent
    };
    auto glance = fixturePage().view;
    for (const auto& c : cases) {
        const double now = kFixtureAt + c.age;
        EXPECT_EQ(AccountsGlanceView::isOld(kFixtureAt, now), c.old) << c.age;
        EXPECT_EQ(AccountsGlanceView::isRecent(kFixtureAt, now), c.recent) << c.age;
        // Without a stale title, olderReading uses the same cutoff as isOld.
        EXPECT_EQ(glance.olderReading(now), c.old) << c.age;
    }
    glance.title.stale = true; // the service's own judgement wins even for a fresh reading
    EXPECT_TRUE(glance.olderReading(kFixtureAt));
}

TEST(AccountsGlanceView, ForecastOnlyForRecentReadingsAndFutureMoments) {
    auto glance = fixturePage().view; // claude: at + 4 h; codex: null
    const QString claude = QStringLiteral("claude");
    // For a recent reading, the kind's fleetWall moment is returned when it lies after now.
    EXPECT_EQ(glance.forecast(claude, kFixtureAt + kMinute), kFixtureAt + 4 * test::kHour);
    // A null fleetWall entry and a kind missing from fleetWall both give no forecast.
    EXPECT_FALSE(glance.forecast(QStringLiteral("codex"), kFixtureAt));
    EXPECT_FALSE(glance.forecast(QStringLiteral("gemini"), kFixtureAt));
    EXPECT_FALSE(glance.forecast(claude, kFixtureAt + 30 * kMinute)); // old reading
    EXPECT_FALSE(glance.forecast(claude, kFixtureAt - 1));            // reading from the future
    glance.at = kFixtureAt + 4 * test::kHour - kMinute;               // a fresh reading whose forecast is now or past
    // A forecast equal to now counts as past, so only a strictly later moment is returned.
    EXPECT_FALSE(glance.forecast(claude, kFixtureAt + 4 * test::kHour));
    EXPECT_FALSE(glance.forecast(claude, kFixtureAt + 4 * test::kHour + 1));
    glance.at = kFixtureAt;
    // Without a fleetWall map, no kind has a forecast.
    glance.fleetWall.reset();
    EXPECT_FALSE(glance.forecast(claude, kFixtureAt));
}

} // namespace
} // namespace ombrix
