#include "accounts/service/AccountsAPI.h"

#include "accounts/service/AccountsTestSupport.h"
#include "accounts/service/DemoEngine.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::await;
using test::DemoEngine;

TEST(SignInDemoEngine, PlaysABrowserSignInToAConnectedAccount) {
    DemoEngine engine;
    const auto address = engine.start();
    ASSERT_TRUE(address);
    const auto made = AccountsAPI::create(*address);
    ASSERT_TRUE(made.ok());
    AccountsAPI& api = *made.value();
    const auto before = await(api.state());
    ASSERT_TRUE(before.ok());

    const auto started = await(api.startLogin({QStringLiteral("codex"), QString(), QStringLiteral("browser")}));
    ASSERT_TRUE(started.ok());
    ASSERT_TRUE(started.value().ok);
    const QString ticket = *started.value().ticket;
    const auto& first = *started.value().state;
    EXPECT_EQ(first.phase, "ticket");
    ASSERT_TRUE(first.ticket);
    EXPECT_TRUE(await(api.openUrl(first.ticket->url)).ok());
    const auto done = await(api.login(ticket));
    ASSERT_TRUE(done.ok());
    ASSERT_TRUE(done.value());
    EXPECT_EQ(done.value()->phase, "done");
    ASSERT_TRUE(done.value()->id);
    const auto after = await(api.state());
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after.value().view.rows.size(), before.value().view.rows.size() + 1);

    // A code sign-in carries its code and expiry; a cancelled ticket answers nothing afterwards.
    const auto device = await(api.startLogin({QStringLiteral("codex"), QString(), QStringLiteral("device")}));
    ASSERT_TRUE(device.ok() && device.value().state && device.value().state->ticket);
    EXPECT_TRUE(device.value().state->ticket->code);
    EXPECT_TRUE(device.value().state->ticket->expiresAt);
    EXPECT_TRUE(await(api.cancelLogin(*device.value().ticket)).ok());
    const auto gone = await(api.login(*device.value().ticket));
    ASSERT_TRUE(gone.ok());
    EXPECT_FALSE(gone.value());

    // A kind that cannot be chosen is refused with its reason.
    const auto refused = await(api.startLogin({QStringLiteral("gemini"), QString(), QStringLiteral("browser")}));
    ASSERT_TRUE(refused.ok());
    EXPECT_FALSE(refused.value().ok);
    EXPECT_TRUE(refused.value().why);
}

// The readiness list tells what the sample state lacks, as the other screens show it: the two tools and a word the
// application does not know while the service runs, accounts of each kind are there and computers are linked; a
// link once no computer is linked any more, an account once a kind has none.
TEST(SignInDemoEngine, ListsTheNeedsItsStateShowsAndAcceptsOnlyKnownInstalls) {
    DemoEngine engine;
    const auto address = engine.start();
    ASSERT_TRUE(address);
    const auto made = AccountsAPI::create(*address);
    ASSERT_TRUE(made.ok());
    AccountsAPI& api = *made.value();
    const auto needs = [&api] {
        QStringList words;
        const auto ready = await(api.ready());
        EXPECT_TRUE(ready.ok());
        if (ready.ok())
            for (const auto& need : ready.value().missing)
                words << need.need + (need.kind ? QStringLiteral(":") + *need.kind : QString());
        return words;
    };
    EXPECT_EQ(needs(), (QStringList{"git", "cli", "teleporter"}));

    const auto computers = await(api.computers());
    ASSERT_TRUE(computers.ok());
    for (const auto& computer : computers.value().computers)
        await(api.forgetComputer(computer.name));
    const auto page = await(api.state());
    ASSERT_TRUE(page.ok());
    for (const auto& row : page.value().view.rows)
        if (row.kind == "codex")
            await(api.verb(QStringLiteral("forget"), row.id));
    EXPECT_EQ(needs(), (QStringList{"git", "cli", "account:codex", "link", "teleporter"}));

    for (const char* what : {"git", "claude"}) {
        const auto accepted = await(api.installReady({QString::fromLatin1(what), QStringLiteral("lanterm")}));
        ASSERT_TRUE(accepted.ok()) << what;
        EXPECT_TRUE(accepted.value().ok) << what;
    }
    const auto other = await(api.installReady({QStringLiteral("rm -rf"), {}}));
    EXPECT_FALSE(other.ok());
}

} // namespace
} // namespace ombrix
