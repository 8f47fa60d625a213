#include "accounts/service/AccountsAPI.h"

#include "accounts/service/AccountsTestSupport.h"
#include "accounts/service/DemoEngine.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::await;
using test::DemoEngine;

// One run of the bundled demonstration: the computers it lists, the links it plays, the fleet it shows.
TEST(ComputersDemoEngine, PlaysLinksTheServiceAndTheFleetFromSampleData) {
    DemoEngine engine(DemoEngine::Scenario::Bundled);
    const auto address = engine.start();
    ASSERT_TRUE(address);
    const auto made = AccountsAPI::create(*address);
    ASSERT_TRUE(made.ok());
    AccountsAPI& api = *made.value();

    const auto page = await(api.state());
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page.value().fleet, true);
    EXPECT_EQ(page.value().links, true);

    // The service is down, as the tower's service frame tells, and outdated; the computers cover the three status
    // words; starting brings it up, and up to date.
    const auto computers = await(api.computers());
    ASSERT_TRUE(computers.ok());
    EXPECT_FALSE(computers.value().daemon.up);
    EXPECT_EQ(computers.value().daemon.outdated, true);
    int both = 0, oneWay = 0, unverified = 0;
    for (const auto& computer : computers.value().computers) {
        if (!computer.reached)
            ++unverified;
        else if (computer.reaches && *computer.reached)
            ++both;
        else
            ++oneWay;
    }
    EXPECT_TRUE(both && oneWay && unverified);
    const auto started = await(api.startDaemon());
    ASSERT_TRUE(started.ok());
    EXPECT_TRUE(started.value().ok);
    EXPECT_TRUE(await(api.computers()).value().daemon.up);
    EXPECT_EQ(await(api.computers()).value().daemon.outdated, false);

    // Creating: offered with a link and its expiry, then linking, then done both ways with a name.
    const auto created = await(api.startLink(std::nullopt));
    ASSERT_TRUE(created.ok() && created.value().ok && created.value().ticket && created.value().state);
    const auto& offer = *created.value().state;
    EXPECT_EQ(offer.phase, "offering");
    ASSERT_TRUE(offer.link);
    EXPECT_TRUE(offer.link->startsWith("ombrix-link://"));
    EXPECT_TRUE(offer.expiresAt);
    QStringList phases;
    std::optional<AccountsLinkState> last;
    for (int poll = 0; poll < 8; ++poll) {
        const auto state = await(api.link(*created.value().ticket));
        ASSERT_TRUE(state.ok() && state.value());
        last = *state.value();
        if (phases.isEmpty() || phases.last() != last->phase)
            phases << last->phase;
        if (!last->isPending())
            break;
    }
    EXPECT_EQ(phases, (QStringList{"offering", "linking", "done"}));
    EXPECT_EQ(last->both, true);
    ASSERT_TRUE(last->name);
    const auto grown = await(api.computers());
    EXPECT_EQ(grown.value().computers.size(), computers.value().computers.size() + 1);

    // Joining: the engine's own link shape links; anything else ends in an error with a text.
    const auto joined = await(api.startLink(*offer.link));
    ASSERT_TRUE(joined.ok() && joined.value().ok);
    EXPECT_EQ(joined.value().state->phase, "linking");
    const auto malformed = await(api.startLink(QStringLiteral("paste from somewhere")));
    ASSERT_TRUE(malformed.ok() && malformed.value().ok);
    const auto failed = await(api.link(*malformed.value().ticket));
    ASSERT_TRUE(failed.ok() && failed.value());
    EXPECT_EQ(failed.value()->phase, "error");
    EXPECT_TRUE(failed.value()->text);

    // A cancel stops a pending link; an unknown ticket has no state.
    EXPECT_TRUE(await(api.cancelLink(*joined.value().ticket)).ok());
    EXPECT_EQ(await(api.link(*joined.value().ticket)).value()->phase, "stopped");
    EXPECT_FALSE(await(api.link(QStringLiteral("link-unknown"))).value());

    // Forgetting goes by name.
    const QString name = computers.value().computers.at(0).name;
    const auto forgotten = await(api.forgetComputer(name));
    ASSERT_TRUE(forgotten.ok());
    EXPECT_TRUE(forgotten.value().ok);
    EXPECT_FALSE(await(api.forgetComputer(name)).value().ok);

    // The fleet: first what the service last heard, then every computer as it answers now.
    const auto heard = await(api.fleet(false));
    ASSERT_TRUE(heard.ok());
    EXPECT_FALSE(heard.value().pulled);
    QStringList statuses;
    for (const auto& machine : heard.value().machines)
        statuses << machine.status;
    EXPECT_TRUE(statuses.contains("cached"));
    const auto fresh = await(api.fleet(true));
    ASSERT_TRUE(fresh.ok());
    EXPECT_TRUE(fresh.value().pulled);
    statuses.clear();
    bool here = false;
    for (const auto& machine : fresh.value().machines) {
        statuses << machine.status;
        here = here || machine.isHere();
    }
    EXPECT_TRUE(here);
    EXPECT_TRUE(statuses.contains("online") && statuses.contains("offline"));
    QString busiest;
    qsizetype most = 0;
    for (const auto& machine : fresh.value().machines)
        if (!machine.isHere() && fresh.value().sessionsOn(machine.name).size() > most) {
            most = fresh.value().sessionsOn(machine.name).size();
            busiest = machine.name;
        }
    EXPECT_GT(most, 6);
    QSet<QString> states;
    for (const auto& session : fresh.value().sessionsOn(busiest))
        states << session.state;
    for (const char* state : {"open", "detached", "running", "app", "stopped"})
        EXPECT_TRUE(states.contains(state)) << state;

    // Stopping a background session changes its state; an unknown target is refused.
    QString target;
    for (const auto& session : fresh.value().sessions)
        if (session.state == "detached" && !session.isHere())
            target = session.target;
    ASSERT_FALSE(target.isEmpty());
    const auto stopped = await(api.closeSession(target));
    ASSERT_TRUE(stopped.ok());
    EXPECT_TRUE(stopped.value().ok);
    const auto after = await(api.fleet(true));
    ASSERT_TRUE(after.ok());
    for (const auto& session : after.value().sessions)
        if (session.target == target) {
            EXPECT_EQ(session.state, "stopped");
        }
    EXPECT_FALSE(await(api.closeSession(QStringLiteral("nowhere/none"))).value().ok);
    // Opening needs a terminal, which this engine never starts: it refuses, as it refuses an unknown target.
    EXPECT_FALSE(await(api.openSession({target, QStringLiteral("lanterm")})).ok());
    EXPECT_FALSE(await(api.openSession({QStringLiteral("nowhere/none"), std::nullopt})).ok());
}

} // namespace
} // namespace ombrix
