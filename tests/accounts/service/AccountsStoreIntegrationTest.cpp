#include "accounts/service/AccountsStore.h"

#include "DemoEngine.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

using test::DemoEngine;

// Runs the event loop until the task ends.
bool completes(QCoro::Task<bool> task) {
    bool done = false;
    [](QCoro::Task<bool> inner, bool* flag) -> QCoro::Task<> {
        co_await std::move(inner);
        *flag = true;
    }(std::move(task), &done);
    return test::spinUntil([&] { return done; }, 10s);
}

TEST(AccountsStoreIntegration, TheStoreDrivesTheRealServiceThroughItsClient) {
    DemoEngine engine;
    QList<Chime::Sound> chimes;
    const auto attached = engine.attachedStore(chimes);
    ASSERT_TRUE(attached && attached->state());
    AccountsStore& store = *attached;
    EXPECT_EQ(store.state()->view.rows.size(), 12);
    // The service filters on claude: the popover starts on that agent's page.
    EXPECT_EQ(store.route(), AccountsRoute::agent("claude"));

    store.push(AccountsRoute::agent("codex"));
    ASSERT_TRUE(test::spinUntil([&] { return !store.busy(); }, 10s));
    EXPECT_EQ(store.state()->kindFilter, std::optional<QString>("codex"));
    store.back();
    ASSERT_TRUE(test::spinUntil([&] { return !store.busy(); }, 10s));
    EXPECT_EQ(store.state()->kindFilter, std::optional<QString>("claude"));
    store.back(); // from the first page with no way back: home, which clears the filter
    EXPECT_EQ(store.route(), AccountsRoute::home());
    ASSERT_TRUE(test::spinUntil([&] { return !store.busy() && !store.state()->kindFilter; }, 10s));

    // The demonstration service declines moves: its notice is shown as an error, with the error chime.
    const auto atlas = store.state()->view.demandFor("claude").first();
    EXPECT_TRUE(completes(store.move(atlas, "claude", "claude-old")));
    ASSERT_TRUE(store.notice().has_value());
    EXPECT_TRUE(store.notice()->error);
    EXPECT_EQ(chimes, QList<Chime::Sound>{Chime::Sound::refused});

    // Shown: the page and the resting sessions are read; the priority change reads the page again.
    store.setVisible(true);
    ASSERT_TRUE(test::spinUntil([&] { return store.asleep().has_value(); }, 10s));
    EXPECT_TRUE(completes(store.setPriority(QStringLiteral("/home/ana/src/atlas"))));
    EXPECT_EQ(store.state()->priorityProject, std::optional<QString>("/home/ana/src/atlas"));

    EXPECT_TRUE(completes(store.refresh()));
    EXPECT_EQ(store.notice()->text, QStringLiteral("Comptes actualisés"));
    EXPECT_FALSE(store.notice()->error);
    EXPECT_EQ(chimes.last(), Chime::Sound::done);
    store.setVisible(false);
}

} // namespace
} // namespace ombrix
