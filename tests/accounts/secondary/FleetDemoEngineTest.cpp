#include "accounts/secondary/NativeFleetFlow.h"

#include "accounts/moves/NativeResumeRequest.h"
#include "accounts/service/AccountsStore.h"
#include "accounts/service/DemoEngine.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::DemoEngine;

// The fleet screen's row actions over the demonstration engine: it opens no terminal, so "Open here" on another
// computer and "Resume" here both come back as its refusal, told in the page's language with the error chime.
TEST(FleetDemoEngine, OpenHereAndResumeTellTheEnginesRefusal) {
    DemoEngine engine; // the fixture page is French
    QList<Chime::Sound> chimes;
    const auto attached = engine.attachedStore(chimes);
    ASSERT_TRUE(attached && attached->state());
    AccountsStore& store = *attached;
    ASSERT_TRUE(test::spinUntil([&] { return !store.busy(); }, 10s));
    store.push(AccountsRoute::fleet());
    NativeFleetFlow flow(store, [](const QString& kind, const QString& sid, const QString& title, const QString& from) {
        return std::make_shared<NativeResumeRequest>(kind, sid, title, from);
    });
    flow.shown();
    ASSERT_TRUE(test::spinUntil([&] { return flow.view() && flow.view()->pulled; }, 10s));

    for (const auto primary : {NativeFleetFlow::Primary::open, NativeFleetFlow::Primary::resume}) {
        std::optional<AccountsFleetSessionView> chosen;
        for (const auto& machine : flow.view()->machines)
            for (const auto& session : flow.sessionsOf(machine))
                if (!chosen && flow.actions(machine, session).primary == primary)
                    chosen = session;
        ASSERT_TRUE(chosen) << int(primary);
        store.setNotice(std::nullopt);
        chimes.clear();
        flow.open(*chosen);
        ASSERT_TRUE(test::spinUntil([&] { return store.notice().has_value(); }, 10s)) << int(primary);
        EXPECT_TRUE(store.notice()->error);
        EXPECT_TRUE(store.notice()->text.startsWith("Le moteur de démonstration ne peut pas faire cela"))
            << store.notice()->text.toStdString();
        EXPECT_EQ(chimes, QList<Chime::Sound>{Chime::Sound::refused});
        EXPECT_TRUE(test::spinUntil([&] { return !store.busy(); }));
    }
}

} // namespace
} // namespace ombrix
