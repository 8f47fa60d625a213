/*
 * Drives the welcome flow end to end: a BrainProcess replays the demonstration scenario named in
 * its environment, its service and onboarding frames feed an OnboardingHost, and every line the
 * host sends is recorded in `lines` before it reaches the engine. The test clicks through the
 * hello, ready, try and done pages in that order, waiting on the model before each step and saving
 * a picture of each page once it is still. It then reopens the welcome from the store and closes
 * it at once, checking that no further line is sent.
 */
#include "lifecycle/ui/OnboardingHost.h"

#include "accounts/service/AccountsStore.h"
#include "app/BrainProcess.h"
#include "design/ui/PillButton.h"
#include "design/ui/StepRow.h"
#include "lifecycle/ui/OnboardingDone.h"
#include "lifecycle/ui/OnboardingHello.h"
#include "lifecycle/ui/OnboardingReady.h"
#include "lifecycle/ui/OnboardingTry.h"
#include "lifecycle/ui/OnboardingView.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using Step = OnboardingModel::Step;

// The application's welcome wiring over the demonstration engine playing a first run: the frames go to the host,
// the host's lines go to the engine, and each page is kept as a picture.
class WelcomeWalk {
public:
    WelcomeWalk() {
        BrainProcess::Configuration configuration;
        // HOME and the compile cache both point into the temporary home made for this walk, so
        // each walk starts from an empty home.
        configuration.environment = {
            {"HOME", m_home.path()},
            {"PATH", "/usr/local/bin:/usr/bin:/bin"},
            {"SHELL", test::fixturePath("brain/quiet-shell")},
            {"NODE_COMPILE_CACHE", QDir(m_home.path()).filePath("cache")},
            {"TALLYPORT_DEMO_SCENARIO", test::resourcesDirectory() + "/brain-dist/welcome.json"},
        };
        configuration.resourceDirectory = test::resourcesDirectory();
        brain = std::make_unique<BrainProcess>(configuration);
        brain->onLog = [this](const QString& line) { logs << line; };
        // The store is attached only when an accounts API can be made from the reported URL; the
        // test's first wait also asks for store.state().
        brain->onReady = [this](const QUrl& url, const QString&) {
            auto api = AccountsAPI::create(url.toString(QUrl::FullyEncoded));
            if (api)
                store.attach(api.value());
        };
        brain->onService = [this](const ServiceFrame& frame) { host.onService(frame); };
        brain->onOnboarding = [this](const OnboardingFrame& frame) { host.onOnboarding(frame); };
    }
    // Stopping is awaited here, before the members are destroyed, so the host and store are never
    // torn down while the engine still runs.
    ~WelcomeWalk() { QCoro::waitFor(brain->stop()); }

    OnboardingModel* model() { return host.welcome().model(); }
    template <typename Page>
    Page* page() {
        // Null when no view is open or the current page is of another type, so callers can use it
        // as a check.
        OnboardingView* view = host.welcome().view();
        return view ? qobject_cast<Page*>(view->page()) : nullptr;
    }
    void look(const QString& name) {
        // The picture is taken once the page change and the dots have come to rest.
        EXPECT_TRUE(test::spinUntil([&] {
            const OnboardingView* view = host.welcome().view();
            return !view || (!view->changing() && !view->animating());
        })) << name.toStdString();
        test::drainEvents();
        if (QWidget* window = host.welcome().window())
            window->grab().save(test::outputPath(QStringLiteral("onboarding-walk/%1.png").arg(name)));
    }

    std::unique_ptr<BrainProcess> brain;
    AccountsStore store{AccountsClock::system(), [](Chime::Sound) {}};
    QStringList lines;
    QStringList logs;
    // Every line is recorded before it is sent, so the test can compare exactly what reached the
    // engine; the other callbacks do nothing.
    OnboardingHost host{&store,
                        {[this](const QString& line) {
                             lines << line;
                             brain->send(line);
                         },
                         [] {}, [](const AccountsRoute&) {}, [](Chime::Sound) {}}};

private:
    QTemporaryDir m_home;
};

TEST(WelcomeWalk, FromTheFirstFrameToTheFinaleThenReopenedAndClosedEarly) {
    WelcomeWalk walk;
    // A falsy result from start() is taken as success.
    ASSERT_FALSE(QCoro::waitFor(walk.brain->start()));
    ASSERT_TRUE(test::spinUntil([&] { return walk.page<OnboardingHello>() && walk.store.state(); }, 20s))
        << walk.logs.join('\n').toStdString();
    // A first run is not a repeat; after reopening from the settings, again() must be true.
    EXPECT_FALSE(walk.model()->again());
    walk.look("1-hello");
    walk.page<OnboardingHello>()->button()->click();

    auto* ready = walk.page<OnboardingReady>();
    ASSERT_TRUE(ready);
    walk.look("2-ready");
    ASSERT_TRUE(ready->serviceRow()->pill()->isVisibleTo(ready));
    ready->serviceRow()->pill()->click();
    // The pill sends "service-answer on" and then "service"; the wait ends once the engine's
    // answer marks the daemon step done.
    ASSERT_TRUE(test::spinUntil([&] { return walk.model()->daemonStatus() == StepStatus::done; }, 10s));
    walk.look("3-ready-service-on");
    EXPECT_EQ(walk.lines, (QStringList{"service-answer on", "service"}));
    ready->continueButton()->click();

    ASSERT_TRUE(walk.page<OnboardingTry>());
    walk.look("4-try");
    ASSERT_TRUE(test::spinUntil([&] { return walk.model()->tried().has_value(); }, 15s));
    walk.look("5-try-seen");
    EXPECT_EQ(walk.model()->tried()->where, "atlas");
    walk.page<OnboardingTry>()->button()->click();

    ASSERT_TRUE(walk.page<OnboardingDone>());
    walk.look("6-done");
    walk.page<OnboardingDone>()->button()->click();
    EXPECT_FALSE(walk.host.welcome().window());
    // Finishing adds "onboarding-watch" and the finished answer after the service lines, and
    // closes the window.
    EXPECT_EQ(walk.lines,
              (QStringList{"service-answer on", "service", "onboarding-watch", "onboarding-answer finished"}));
    // The engine has the answer on record now.
    ASSERT_TRUE(test::spinUntil([&] { return walk.host.onboarding() && walk.host.onboarding()->answer; }, 10s));

    // Reopened from the settings, then closed at once: no second answer, the service is on.
    walk.lines.clear();
    // showWelcome() hands back a callable, which is invoked at once.
    walk.store.showWelcome()();
    ASSERT_TRUE(walk.page<OnboardingHello>());
    EXPECT_TRUE(walk.model()->again());
    walk.look("7-reopened");
    // Closing before any choice must send nothing, unlike the first finish.
    walk.host.welcome().window()->close();
    EXPECT_TRUE(walk.lines.isEmpty()) << walk.lines.join(", ").toStdString();
}

} // namespace
} // namespace ombrix
