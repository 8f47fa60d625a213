#include "app/ui/TallyportDelegate.h"

#include "accounts/moves/ui/NativeResumeView.h"
#include "accounts/secondary/ui/NativeComputersView.h"
#include "accounts/secondary/ui/NativeFleetView.h"
#include "accounts/service/AccountsAPI.h"
#include "accounts/service/AccountsStoreRig.h"
#include "accounts/window/ui/NativeAccountsRoot.h"
#include "app/BrainProcess.h"
#include "app/PanelSize.h"
#include "app/ui/PopoverHost.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativePalette.h"
#include "design/ui/PillButton.h"
#include "foundation/RecordCodec.h"
#include "lifecycle/ui/OnboardingHost.h"
#include "platform/DesktopAppearance.h"
#include "platform/InstanceBus.h"
#include "platform/SystemLog.h"
#include "platform/ui/StatusItem.h"
#include "support/FakeSettingsPortal.h"
#include "support/ManualAccountsClock.h"
#include "support/PrivateBus.h"
#include "support/ShownHeights.h"
#include "support/TestSupport.h"
#include "tower/TowerGlyph.h"
#include "tower/TowerMenu.h"
#include "tower/ui/TowerMenuView.h"
#include "watch/ui/ActivityWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <limits>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using Sound = Chime::Sound;

constexpr double kNow = 1'765'000'000'000;

AccountsPageState page(const std::function<void(AccountsPageState&)>& edit = {}) {
    auto state = codec::decode<AccountsPageState>(test::readFixture(QStringLiteral("page-state.json")).toStdString());
    EXPECT_TRUE(state.has_value());
    state->locale = QStringLiteral("en_US");
    if (edit)
        edit(*state);
    return *state;
}

// The delegate with stand-ins for the desktop: everything it would show, play or post is written down here, the
// clocks move only when the test moves them, and the engine is the fake runtime in the mode given.
struct Harness {
    struct Shown {
        Toast::Style style;
        QRectF anchor;
        std::function<void()> press;
    };
    QList<Shown> toasts;
    int dismissed = 0;
    QList<Sound> chimes;
    QList<NotificationFrame> notifications;
    QList<int> exits;
    QList<TallyportDelegate::Question> questions;
    QStringList captures;
    std::optional<QString> captureFailure;
    bool answer = true;
    std::function<void()> whileAsking;
    bool reducedMotion = false;
    bool keyPress = false;
    double now = kNow;
    double uptime = 1000;
    std::shared_ptr<test::ManualAccountsClock> clock = std::make_shared<test::ManualAccountsClock>();
    std::unique_ptr<TallyportDelegate> delegate;

    // The session bus of an instance that answers launches, when asked for.
    std::unique_ptr<test::PrivateBus> bus;

    // `more` adds to the engine's environment; `placesWindows` false plays Wayland; `appearance` is the desktop's;
    // `onBus`: the instance owns its name on a bus of the test's own, where later launches ask it to open.
    explicit Harness(const QString& brainMode = QStringLiteral("quiet"), const QMap<QString, QString>& more = {},
                     bool placesWindows = true, DesktopAppearance* appearance = nullptr, bool onBus = false) {
        TallyportDelegate::Desktop desktop;
        if (onBus) {
            bus = std::make_unique<test::PrivateBus>();
            desktop.bus = std::make_unique<InstanceBus>(std::nullopt, bus->connect());
        }
        desktop.item = std::make_unique<StatusItem>(StatusItem::Detached{});
        desktop.appearance = appearance;
        desktop.placesWindows = placesWindows;
        QMap<QString, QString> environment;
        const auto system = QProcessEnvironment::systemEnvironment();
        for (const QString& name : system.keys())
            environment.insert(name, system.value(name));
        if (brainMode == QStringLiteral("demo"))
            environment.insert("TALLYPORT_DEMO_SCENARIO", test::fixturePath("brain/scenario.json"));
        else
            environment.insert("TALLYPORT_NODE", test::fixturePath("brain/fake-node"));
        environment.insert("SHELL", test::fixturePath("brain/quiet-shell"));
        environment.insert("FAKE_BRAIN", brainMode);
        environment.insert(more);
        desktop.brain.environment = environment;
        desktop.toast = [this](const Toast::Style& style, const QRectF& anchor, const ScreenAreas&,
                               std::function<void()> press) {
            toasts.append({style, anchor, std::move(press)});
        };
        desktop.dismissToast = [this] { ++dismissed; };
        desktop.play = [this](Sound sound) { chimes.append(sound); };
        desktop.notify = [this](const NotificationFrame& frame) { notifications.append(frame); };
        desktop.reducedMotion = [this] { return reducedMotion; };
        desktop.handlingKeyPress = [this] { return keyPress; };
        desktop.ask = [this](QWidget*, TallyportDelegate::Question question) -> QCoro::Task<bool> {
            questions.append(question);
            if (whileAsking)
                whileAsking();
            co_return answer;
        };
        desktop.capture = [this](QWidget*, const QString& path) {
            captures << path;
            return captureFailure;
        };
        desktop.now = [this] { return now; };
        desktop.uptime = [this] { return uptime; };
        desktop.clock = clock;
        desktop.exit = [this](int status) { exits.append(status); };
        delegate = std::make_unique<TallyportDelegate>(std::move(desktop));
        delegate->applicationDidFinishLaunching();
        // An engine that falters may be gone before it is seen running.
        if (brainMode != QStringLiteral("falter")) {
            EXPECT_TRUE(test::spinUntil([&] { return delegate->brain().processIdentifier().has_value(); }, 10s));
        }
    }
    ~Harness() {
        if (delegate && delegate->brain().processIdentifier()) {
            delegate->requestQuit();
            test::spinUntil([&] { return !exits.isEmpty(); }, 10s);
        }
    }

    AccountsStore& store() { return delegate->store(); }
    QStringList titles() const {
        QStringList result;
        for (const auto& toast : toasts)
            result << toast.style.title;
        return result;
    }
};

TowerFrame tower(const QList<std::pair<QString, QString>>& tones, double at) {
    TowerFrame frame{at, QStringLiteral("calm"), {}, {}, {}};
    for (const auto& [kind, tone] : tones)
        frame.agents << TowerAgent{kind, kind.toUpper(), tone, {}, {}, 2, tone == "out" ? 0 : 1, 0};
    return frame;
}

WaitingSession session(const QString& id, const QString& reason) {
    WaitingSession s;
    s.id = id;
    s.session = id;
    s.label = QStringLiteral("Session ") + id;
    s.reason = reason;
    s.summary = QStringLiteral("Needs a word");
    s.target = QStringLiteral("target-") + id;
    return s;
}

WaitingFrame waiting(const QList<WaitingSession>& sessions, std::optional<qint64> alert = std::nullopt) {
    WaitingFrame frame;
    frame.at = kNow;
    frame.daemon = true;
    frame.sessions = sessions;
    frame.alertMinutes = alert;
    return frame;
}

AgentsFrame agents(std::optional<AgentsFrame::Goodbye> goodbye) {
    auto frame = codec::decode<AgentsFrame>(test::readFixture(QStringLiteral("agents-frame.json")).toStdString());
    EXPECT_TRUE(frame.has_value());
    frame->goodbye = std::move(goodbye);
    return *frame;
}

TEST(TallyportDelegate, LaunchShowsTheCalmGlyphAndThePopoverHoldsTheAccountsWindow) {
    Harness h;
    StatusItem* item = h.delegate->item();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->installed());
    const StatusGlyph calm = item->glyph();
    EXPECT_TRUE(calm.image.has_value());
    EXPECT_EQ(calm.imagePosition, StatusGlyph::ImagePosition::imageOnly);
    EXPECT_TRUE(calm.title.isEmpty());
    EXPECT_FALSE(calm.tooltip.isEmpty());
    ASSERT_NE(h.delegate->popover(), nullptr);
    EXPECT_FALSE(h.delegate->popover()->shown());
    EXPECT_EQ(h.delegate->popover()->width(), 420);

    // The accounts window is the popover's content, follows the store and is what opens with the popover.
    NativeAccountsRoot* root = h.delegate->accountsRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(&root->store(), &h.store());
    EXPECT_EQ(root->window(), h.delegate->popover());
    h.store().setState(page());
    h.delegate->toggle();
    test::drainEvents();
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(root->width(), 420);
    // The window hands its measured height to the store, from which the popover is sized.
    ASSERT_TRUE(test::spinUntil([&] { return h.store().contentHeight().has_value(); }, 2s));
    EXPECT_GE(h.delegate->popover()->height(), 180);
}

TEST(TallyportDelegate, TheGlyphFollowsTheTowerAndWaitingFrames) {
    Harness h;
    StatusItem* item = h.delegate->item();
    const double clock = kNow + 3'600'000;
    TowerFrame frame = tower({{"claude", "soon"}}, kNow);
    frame.tone = QStringLiteral("soon");
    frame.clock = clock;
    h.delegate->onTower(frame);
    const TowerGlyph expected = TowerGlyph::of(frame, WaitingFrame::none, h.now, false, QLocale::system().name());
    EXPECT_EQ(item->glyph().title, expected.titleText);
    EXPECT_EQ(item->glyph().imagePosition, expected.position == TowerGlyph::Position::imageLeading
                                               ? StatusGlyph::ImagePosition::leading
                                               : StatusGlyph::ImagePosition::imageOnly);
    // The tray's icon cannot hold the time: the tooltip leads with it.
    EXPECT_EQ(item->glyph().tooltip, expected.titleText.trimmed() + QLatin1Char('\n') + expected.toolTip);
    EXPECT_EQ(item->glyph().titleColour, std::nullopt) << "the clock takes the item's ink";

    // A session that asks: its count in the palette's orange, bolder, over the clock.
    h.delegate->onWaiting(waiting({session("a", "question"), session("b", "done")}));
    EXPECT_EQ(item->glyph().title, QStringLiteral(" 1"));
    EXPECT_EQ(item->glyph().imagePosition, StatusGlyph::ImagePosition::leading);
    EXPECT_EQ(item->glyph().titleColour, TowerGlyph::titleColor(TowerGlyph::TitleStyle::count, ColorScheme::light));
    EXPECT_EQ(item->glyph().titleWeight, QFont::DemiBold);

    // The engine dies: the waiting sessions go with it, and an unknown tone is drawn faded.
    h.delegate->onExit(9);
    EXPECT_NE(item->glyph().title, QStringLiteral(" 1"));
    frame.tone = QStringLiteral("unknown");
    for (auto& agent : frame.agents)
        agent.tone = QStringLiteral("unknown");
    h.delegate->onTower(frame);
    EXPECT_EQ(item->glyph().dimmed,
              TowerGlyph::of(frame, WaitingFrame::none, h.now, false, QLocale::system().name()).dimmed);
}

TEST(TallyportDelegate, AnActivationOfTheItemOpensTheTowerMenuBuiltFromTheHeldFrames) {
    Harness h;
    h.store().setState(page());
    h.delegate->onWaiting(waiting({session("a", "question")}));
    StatusItem* item = h.delegate->item();
    ASSERT_NE(h.delegate->menuView(), nullptr);
    QMenu* menu = h.delegate->menuView()->menu();
    item->activate();
    ASSERT_TRUE(test::spinUntil([&] { return menu->isVisible(); }, 2s));
    EXPECT_TRUE(h.delegate->towerMenu()->shown());
    QStringList titles;
    for (const TowerMenuItem& entry : h.delegate->towerMenu()->items())
        titles << entry.title;
    EXPECT_TRUE(titles.contains("Quit Ombrix")) << titles.join(" | ").toStdString();
    EXPECT_EQ(titles.filter("Session a").size(), 1) << titles.join(" | ").toStdString();

    // Quit from the menu: the menu closes, then the quit path stops the engine.
    menu->close();
    h.delegate->towerMenu()->quit();
    ASSERT_TRUE(test::spinUntil([&] { return h.delegate->terminating(); }, 2s));
    ASSERT_TRUE(test::spinUntil([&] { return !h.exits.isEmpty(); }, 10s));
}

// Where no window can be placed beside the item (Wayland), every activation of the item opens or closes the popover
// as a dialog of fixed size, which the compositor floats, and never the tower menu, which would become an ordinary
// window; the log says why once.
TEST(TallyportDelegate, WhereWindowsCannotBePlacedTheItemTogglesAFloatingPopoverInsteadOfTheMenu) {
    QStringList logs;
    SystemLog::setSink([&](const QString& line) { logs << line; });
    Harness h(QStringLiteral("quiet"), {}, false);
    SystemLog::setSink({});
    EXPECT_EQ(logs.filter(QStringLiteral("on Wayland without an X server")).size(), 1) << logs.join('\n').toStdString();

    h.store().setState(page());
    PopoverHost* popover = h.delegate->popover();
    ASSERT_TRUE(popover->floating());
    EXPECT_TRUE(popover->windowFlags().testFlag(Qt::Dialog));
    EXPECT_EQ(popover->windowTitle(), "Ombrix");
    QMenu* menu = h.delegate->menuView()->menu();
    for (int round = 0; round < 2; ++round) {
        h.delegate->item()->activate();
        ASSERT_TRUE(test::spinUntil([&] { return popover->shown(); }, 2s));
        EXPECT_FALSE(menu->isVisible());
        // Fixed in both directions: a compositor floats such a window.
        EXPECT_EQ(popover->minimumSize(), popover->maximumSize());
        EXPECT_EQ(popover->size(), popover->minimumSize());
        EXPECT_EQ(popover->width(), 420);
        h.delegate->item()->activate();
        ASSERT_TRUE(test::spinUntil([&] { return !popover->shown(); }, 2s));
    }

    // With X11 the item keeps its menu, and nothing is logged.
    logs.clear();
    SystemLog::setSink([&](const QString& line) { logs << line; });
    Harness placed;
    SystemLog::setSink({});
    EXPECT_TRUE(logs.filter(QStringLiteral("Wayland")).isEmpty());
    EXPECT_FALSE(placed.delegate->popover()->floating());
    placed.delegate->item()->activate();
    EXPECT_TRUE(test::spinUntil([&] { return placed.delegate->menuView()->menu()->isVisible(); }, 2s));
    EXPECT_FALSE(placed.delegate->popover()->shown());
    placed.delegate->menuView()->menu()->close();
}

TEST(TallyportDelegate, TheActivityWindowOpensWithTheHeldFrameAndFollowsTheAgentsAndTheEngine) {
    // The window keeps its frame in the user defaults: a folder of the test's own.
    QTemporaryDir config;
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    {
        Harness h;
        h.store().setState(page());
        h.delegate->onAgents(agents(std::nullopt));
        h.delegate->toggle();
        ASSERT_TRUE(h.delegate->popover()->shown());
        h.delegate->openActivity();
        EXPECT_FALSE(h.delegate->popover()->shown()) << "the activity window closes the popover";
        ActivityWindow* activity = h.delegate->activity();
        ASSERT_NE(activity->window(), nullptr);
        EXPECT_TRUE(activity->window()->isVisible());
        ASSERT_NE(activity->model(), nullptr);
        EXPECT_EQ(activity->model()->frame(), agents(std::nullopt));

        // A new reading reaches the open window; an engine that ended takes it away.
        auto next = agents(std::nullopt);
        next.at += 1000;
        h.delegate->onAgents(next);
        EXPECT_EQ(activity->model()->frame(), next);
        h.delegate->onExit(1);
        EXPECT_FALSE(activity->model()->frame().has_value());

        // Opening again raises the same window.
        QWidget* shown = activity->window();
        h.delegate->openActivity();
        EXPECT_EQ(activity->window(), shown);
        activity->window()->close();
        test::drainEvents();
        EXPECT_EQ(activity->model(), nullptr);
    }
    if (before.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", before);
}

TEST(TallyportDelegate, TheMenusAddAccountStartsASignInFromNothing) {
    Harness h;
    h.store().setState(page());
    h.store().setLoginKind(QStringLiteral("codex"));
    h.store().setLoginAccountName(QStringLiteral("Left behind"));
    h.delegate->towerMenu()->aboutToOpen();
    h.delegate->towerMenu()->closed();
    const TowerMenuItem* add = nullptr;
    for (const TowerMenuItem& entry : h.delegate->towerMenu()->items())
        if (entry.title == QStringLiteral("Add Account…"))
            add = &entry;
    ASSERT_NE(add, nullptr);
    add->action();
    ASSERT_TRUE(test::spinUntil([&] { return h.store().route() == AccountsRoute::add(); }, 2s));
    EXPECT_FALSE(h.store().loginKind().has_value());
    EXPECT_TRUE(h.store().loginAccountName().isEmpty());
}

TEST(TallyportDelegate, TheFirstAskingOnboardingFrameOpensTheWelcomeOnceAndTheStoreAndMenuOpenItAtTheirSteps) {
    Harness h;
    h.delegate->toggle();
    ASSERT_TRUE(h.delegate->popover()->shown());
    OnboardingHost* host = h.delegate->welcome();
    ASSERT_NE(host, nullptr);
    h.delegate->onOnboarding(OnboardingFrame{std::nullopt, false, false, std::nullopt});
    EXPECT_EQ(host->welcome().model(), nullptr) << "a frame that does not ask opens nothing";
    h.delegate->onOnboarding(OnboardingFrame{std::nullopt, true, false, std::nullopt});
    ASSERT_NE(host->welcome().model(), nullptr);
    EXPECT_EQ(host->welcome().model()->step(), OnboardingModel::Step::hello);
    EXPECT_FALSE(h.delegate->popover()->shown()) << "the welcome closes the popover";
    ASSERT_NE(host->welcome().window(), nullptr);
    EXPECT_TRUE(host->welcome().window()->isVisible());

    // Closed, it stays closed for later asking frames of the run.
    host->welcome().window()->close();
    test::drainEvents();
    EXPECT_EQ(host->welcome().model(), nullptr);
    h.delegate->onOnboarding(OnboardingFrame{std::nullopt, true, false, std::nullopt});
    EXPECT_EQ(host->welcome().model(), nullptr);

    // The menu's keep-alive entry opens it at the ready step, on a later turn of the event loop.
    h.delegate->towerMenu()->turnOnPressed();
    EXPECT_EQ(host->welcome().model(), nullptr);
    test::drainEvents();
    ASSERT_NE(host->welcome().model(), nullptr);
    EXPECT_EQ(host->welcome().model()->step(), OnboardingModel::Step::ready);
    host->welcome().window()->close();
    test::drainEvents();

    // The store's welcome action opens it at hello.
    h.store().showWelcome()();
    ASSERT_NE(host->welcome().model(), nullptr);
    EXPECT_EQ(host->welcome().model()->step(), OnboardingModel::Step::hello);
    host->welcome().window()->close();
}

TEST(TallyportDelegate, SupervisesTheDemonstrationEngineUntilTheApplicationQuits) {
    QStringList logs;
    SystemLog::setSink([&](const QString& line) { logs << line; });
    {
        Harness h("demo");
        // The ready frame attaches a client, which loads the page; the other frames reach their handlers.
        EXPECT_TRUE(test::spinUntil(
            [&] {
                return h.store().state().has_value() && h.delegate->tower() && h.delegate->agents() &&
                       h.delegate->service() && h.delegate->onboarding() && !h.notifications.isEmpty();
            },
            15s));
        h.delegate->requestQuit();
        ASSERT_TRUE(test::spinUntil([&] { return !h.exits.isEmpty(); }, 10s));
        EXPECT_FALSE(h.delegate->brain().processIdentifier().has_value());
    }
    SystemLog::setSink({});
    EXPECT_EQ(logs.filter(QRegularExpression("^tallyport: brain mode=bundled runtime=\\S+ pid=\\d+$")).size(), 1);
    EXPECT_TRUE(logs.filter("brain frame").isEmpty()) << "no line per frame";
    for (const auto& line : logs)
        EXPECT_FALSE(line.contains("?t=") && !line.contains("[redacted]")) << line.toStdString();
}

TEST(TallyportDelegate, OnlyTheFirstTowerMomentCountsAndItsChimePlaysEvenWithoutAToast) {
    struct Case {
        const char* why;
        bool popoverOpen;
        std::optional<bool> sounds;
        QString tone;
        int toasts;
        QList<Sound> chimes;
    };
    const Case cases[] = {
        {"closed popover: toast and chime", false, std::nullopt, "out", 1, {Sound::out}},
        {"open popover: chime alone", true, true, "out", 0, {Sound::out}},
        {"sounds off: toast alone", false, false, "out", 1, {}},
        {"a tone back plays back", false, true, "calm", 1, {Sound::back}},
    };
    for (const auto& c : cases) {
        Harness h;
        h.store().setState(page([&](AccountsPageState& s) { s.sounds = c.sounds; }));
        if (c.popoverOpen)
            h.delegate->toggle();
        const bool fromOut = c.tone == "calm";
        h.delegate->onTower(tower({{"claude", fromOut ? "out" : "calm"}, {"codex", fromOut ? "out" : "calm"}}, kNow));
        h.now += 1000;
        // Both kinds change at once: two moments, one told.
        h.delegate->onTower(tower({{"claude", c.tone}, {"codex", c.tone}}, h.now));
        EXPECT_EQ(h.toasts.size(), c.toasts) << c.why;
        EXPECT_EQ(h.chimes, c.chimes) << c.why;
        ASSERT_TRUE(h.delegate->tower().has_value());
        EXPECT_EQ(h.delegate->tower()->at, h.now) << c.why;
    }
}

TEST(TallyportDelegate, EveryWaitingFrameRecordsTheWaitAlertWithoutSendingItBack) {
    Harness h;
    QList<qint64> sent;
    h.store().setSendWaitAlert([&](qint64 minutes) { sent << minutes; });
    h.delegate->onWaiting(waiting({}, 5));
    EXPECT_EQ(h.store().waitAlert(), 5);
    h.delegate->onWaiting(waiting({}));
    EXPECT_EQ(h.store().waitAlert(), std::nullopt) << "an absent choice clears it";
    EXPECT_TRUE(sent.isEmpty());

    // Of the newly waiting sessions only the first is told, with the ask chime when it asks.
    h.delegate->onWaiting(waiting({session("a", "permission"), session("b", "done")}));
    ASSERT_EQ(h.toasts.size(), 1);
    EXPECT_EQ(h.chimes, QList<Sound>{Sound::ask});
    h.delegate->onWaiting(
        waiting({session("a", "permission"), session("b", "done"), session("d", "done"), session("c", "question")}));
    ASSERT_EQ(h.toasts.size(), 2);
    EXPECT_EQ(h.chimes, QList<Sound>{Sound::ask}) << "the first new session, d, asks nothing";
    EXPECT_TRUE(sent.isEmpty());
}

TEST(TallyportDelegate, RemindersShowWithThePopoverOpenAndPressingOneShowsTheNext) {
    Harness h;
    h.delegate->toggle();
    ASSERT_TRUE(h.delegate->popover()->shown());
    h.delegate->onOverdue({session("a", "question"), session("b", "question")});
    ASSERT_EQ(h.toasts.size(), 1);
    EXPECT_EQ(h.chimes, QList<Sound>{Sound::ask});
    ASSERT_TRUE(h.toasts.last().press);
    EXPECT_EQ(h.delegate->overdue().shown()->id, "a");

    h.toasts.last().press();
    ASSERT_EQ(h.toasts.size(), 2) << "the next reminder, without a chime";
    EXPECT_EQ(h.chimes.size(), 1);
    EXPECT_EQ(h.delegate->overdue().shown()->id, "b");

    // A session whose terminal cannot be found, the popover closed: the next reminder first, then the failure, so
    // that it is seen.
    h.delegate->toggle();
    WaitingSession gone = session("c", "question");
    gone.pid = std::numeric_limits<qint32>::max(); // no such process
    h.delegate->onOverdue({gone, session("d", "question")});
    const qsizetype before = h.toasts.size();
    h.toasts.last().press();
    ASSERT_EQ(h.toasts.size(), before + 2);
    EXPECT_EQ(h.delegate->overdue().shown()->id, "d");
    EXPECT_TRUE(h.toasts[before].press) << "the next reminder";
    EXPECT_FALSE(h.toasts[before + 1].press) << "then the failure";
    EXPECT_TRUE(h.toasts[before + 1].style.caption.contains("cannot find this session’s terminal") ||
                h.toasts[before + 1].style.title.contains("cannot find this session’s terminal"))
        << h.toasts[before + 1].style.title.toStdString();

    // The sessions stop waiting: the reminder goes.
    h.delegate->onWaiting(waiting({}));
    EXPECT_EQ(h.dismissed, 1);
}

TEST(TallyportDelegate, ACleanUpResultIsToldOnceEvenAcrossEngineDeaths) {
    Harness h;
    const AgentsFrame::Goodbye first{kNow, 3, 1024, {}};
    AgentsFrame::Goodbye refused = first;
    refused.at += 1;
    refused.refused << AgentsFrame::Goodbye::Refused{QStringLiteral("npm run dev"), QStringLiteral("permission")};

    h.delegate->onAgents(agents(first));
    h.delegate->onAgents(agents(first));
    EXPECT_EQ(h.toasts.size(), 1);
    h.delegate->onExit(9);
    EXPECT_FALSE(h.delegate->agents().has_value());
    h.delegate->onAgents(agents(first));
    EXPECT_EQ(h.toasts.size(), 1) << "the revived engine repeats the result it holds";
    h.delegate->onAgents(agents(std::nullopt));
    h.delegate->onAgents(agents(refused));
    ASSERT_EQ(h.toasts.size(), 2);
    EXPECT_NE(h.toasts[0].style.title, h.toasts[1].style.title) << "a refusal is told as an error";
}

TEST(TallyportDelegate, EngineDeathsGoToTheBannerAndRevivalWaitsOnTheMonotonicClock) {
    Harness h;
    h.store().attach(AccountsAPI::create(QStringLiteral("http://127.0.0.1:9/api/accounts?t=secret")).value());
    h.delegate->onWaiting(waiting({session("a", "question")}));

    h.delegate->onExit(9);
    EXPECT_EQ(h.store().api(), nullptr) << "the dead engine's client is let go";
    EXPECT_EQ(h.delegate->waiting().sessions.size(), 0);
    ASSERT_TRUE(h.store().notice().has_value());
    EXPECT_EQ(h.store().notice()->text, QString::fromUtf8("Ombrix\u2019s engine stopped (9), it is starting again."));
    EXPECT_TRUE(h.store().notice()->error);
    EXPECT_TRUE(h.toasts.isEmpty()) << "engine notices never become toasts";
    EXPECT_TRUE(h.delegate->revived());

    // The engine itself still runs (the death above was only told): the restart finds it running and does nothing,
    // and only the delay elapsed on the delegate's clock starts it.
    EXPECT_EQ(h.clock->pending(), 1);
    h.clock->advance(999ms);
    EXPECT_EQ(h.clock->pending(), 1);
    h.clock->advance(1ms);
    EXPECT_EQ(h.clock->pending(), 0);

    // Five more deaths within ten minutes spend the budget.
    for (int i = 0; i < 5; ++i) {
        h.uptime += 10;
        h.delegate->onExit(9);
    }
    EXPECT_EQ(h.store().notice()->text,
              QString::fromUtf8("Ombrix\u2019s engine stopped (9). Refresh to start it again."));
}

TEST(TallyportDelegate, AQuitDuringTheRevivalDelayPreventsTheRestart) {
    Harness h;
    h.delegate->onExit(1);
    h.delegate->requestQuit();
    EXPECT_TRUE(h.delegate->terminating());
    h.clock->advance(1s);
    ASSERT_TRUE(test::spinUntil([&] { return !h.exits.isEmpty(); }, 10s));
    EXPECT_EQ(h.exits, QList<int>{0});
    EXPECT_FALSE(h.delegate->brain().processIdentifier().has_value());
    int starts = 0;
    QObject::connect(h.delegate.get(), &TallyportDelegate::brainStartEnded, [&] { ++starts; });
    QCoreApplication::processEvents();
    EXPECT_EQ(starts, 0);
}

TEST(TallyportDelegate, ReadyAttachesAClientFromTheCheckedTextAndAnnouncesARevival) {
    Harness h;
    h.delegate->onReady(QStringLiteral("ftp://127.0.0.1:1/api/accounts?t=x"));
    EXPECT_EQ(h.store().api(), nullptr);
    ASSERT_TRUE(h.store().notice().has_value());
    EXPECT_TRUE(h.store().notice()->error);

    h.delegate->onExit(3);
    h.delegate->onReady(QStringLiteral("http://127.0.0.1:9/api/accounts?t=secret"));
    ASSERT_NE(h.store().api(), nullptr);
    EXPECT_EQ(h.store().api()->origin(), "http://127.0.0.1:9");
    EXPECT_FALSE(h.delegate->revived());
    EXPECT_EQ(h.store().notice()->text, QString::fromUtf8("Ombrix\u2019s engine is back"));
    EXPECT_FALSE(h.store().notice()->error);
}

TEST(TallyportDelegate, NoticesBecomeToastsOnlyWhileThePopoverIsClosedAndAreMasked) {
    Harness h;
    h.store().setState(page([](AccountsPageState& s) { s.emailsHidden = true; }));
    h.delegate->tell(AccountsNotice(QStringLiteral("Moved to ada@example.org"), false));
    ASSERT_EQ(h.toasts.size(), 1);
    EXPECT_FALSE(h.toasts[0].style.caption.contains("ada@example.org")) << h.toasts[0].style.caption.toStdString();
    h.delegate->toggle();
    h.delegate->tell(AccountsNotice(QStringLiteral("Again"), false));
    EXPECT_EQ(h.toasts.size(), 1);
}

// The popover fades in however it is asked for, but when a key press asks (the key being handled as it opens, or a
// menu entry chosen with a key, whose route opens a turn later) or reduced motion is on. It shows the ring on the
// control that holds its keyboard when the keyboard asked: a key press, or a launch typed in a terminal or chosen in
// a launcher, which the running instance is asked on the bus to open; opened by a click, none. Closing it hides the
// store.
TEST(TallyportDelegate, ThePopoverFadesInUnlessAKeyAsksAndShowsTheRingWhenTheKeyboardDoes) {
    enum class How { menuClick, menuKey, keyPress, launch };
    struct Case {
        const char* name;
        How how;
        bool reduced;
        bool animated;
        bool ring;
    };
    // The opacity the popover shows with: under 1 while it fades in.
    struct Shown : QObject {
        std::optional<double> opacity;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show)
                opacity = static_cast<QWidget*>(watched)->windowOpacity();
            return false;
        }
    };
    for (const Case c : {
             Case{"Settings… clicked in the tower menu", How::menuClick, false, true, false},
             Case{"Settings… clicked, reduced motion", How::menuClick, true, false, false},
             Case{"Settings… chosen with a key", How::menuKey, false, false, true},
             Case{"a key press", How::keyPress, false, false, true},
             Case{"a launch", How::launch, false, true, true},
             Case{"a launch, reduced motion", How::launch, true, false, true},
         }) {
        SCOPED_TRACE(c.name);
        Harness h(QStringLiteral("quiet"), {}, true, nullptr, c.how == How::launch);
        h.store().setState(page());
        h.reducedMotion = c.reduced;
        PopoverHost* popover = h.delegate->popover();
        Shown shown;
        popover->installEventFilter(&shown);
        switch (c.how) {
        case How::menuClick:
        case How::menuKey: {
            h.delegate->towerMenu()->aboutToOpen();
            h.delegate->towerMenu()->closed();
            const TowerMenuItem* settings = nullptr;
            for (const TowerMenuItem& entry : h.delegate->towerMenu()->items())
                if (entry.title == QStringLiteral("Settings…"))
                    settings = &entry;
            ASSERT_NE(settings, nullptr);
            // The key press is over once its handler returns, before the route opens.
            h.keyPress = c.how == How::menuKey;
            settings->action();
            h.keyPress = false;
            break;
        }
        case How::keyPress:
            h.keyPress = true;
            h.delegate->toggle();
            break;
        case How::launch:
            InstanceBus::postOpen(std::nullopt, h.bus->connect());
            break;
        }
        ASSERT_TRUE(test::spinUntil([&] { return popover->shown(); }, 5s));
        popover->removeEventFilter(&shown);
        ASSERT_TRUE(shown.opacity);
        EXPECT_EQ(*shown.opacity < 1, c.animated);
        EXPECT_TRUE(AccountsStoreProbe::visible(h.store()));
        popover->activateWindow();
        ASSERT_TRUE(test::spinUntil([&] { return popover->isActiveWindow() && QApplication::focusWidget(); }, 5s));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(popover->isAncestorOf(focused));
        const NativeFocusRing* ring = NativeFocusRing::of(focused);
        ASSERT_TRUE(ring) << focused->metaObject()->className();
        EXPECT_EQ(ring->lit(), c.ring);
        h.delegate->toggle();
        EXPECT_FALSE(popover->shown());
        EXPECT_FALSE(AccountsStoreProbe::visible(h.store()));
    }
}

// The window system hides the popover a moment as it fades in, and gives it back (kwin, with a reminder's toast on
// the screen): the opening goes on. The popover ends opaque, and the store stays visible, reading its page.
TEST(TallyportDelegate, ThePopoverHiddenAMomentByTheWindowSystemAsItOpensStaysOpenAndReading) {
    Harness h;
    h.store().setState(page());
    PopoverHost* popover = h.delegate->popover();
    h.delegate->toggle();
    ASSERT_TRUE(test::spinUntil([&] { return popover->shown(); }, 5s));
    ASSERT_LT(popover->windowOpacity(), 1) << "no fade";
    popover->windowHandle()->setWindowStates(Qt::WindowMinimized);
    ASSERT_TRUE(test::spinUntil([&] { return popover->isMinimized(); }, 2s));
    popover->windowHandle()->setWindowStates(Qt::WindowNoState);
    EXPECT_TRUE(test::spinUntil([&] { return popover->windowOpacity() == 1; }, 2s));
    test::drainEvents();
    EXPECT_TRUE(popover->shown());
    EXPECT_TRUE(AccountsStoreProbe::visible(h.store()));
}

TEST(TallyportDelegate, TheClosedPopoverGivesBackItsWindowUnlessADialogOfItsIsOpen) {
    Harness h;
    h.delegate->toggle();
    PopoverHost* popover = h.delegate->popover();
    ASSERT_TRUE(popover->shown());
    const QRect placed = popover->geometry();
    h.delegate->toggle();
    ASSERT_TRUE(test::spinUntil([&] { return !popover->windowHandle(); }, 2s)) << "the closed popover keeps no window";

    h.delegate->toggle();
    ASSERT_TRUE(popover->shown());
    EXPECT_TRUE(popover->windowHandle());
    EXPECT_EQ(popover->geometry(), placed);
    EXPECT_EQ(popover->content()->parentWidget(), popover);

    // A dialog standing over the popover leaves with it and keeps its window, which it comes back over.
    QWidget dialog(popover, Qt::Dialog);
    dialog.show();
    popover->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(popover->windowHandle());

    // Opened again, the popover shows the dialog again after itself, so that the dialog stands over it: under it,
    // the dialog would hold its input unseen.
    struct Shows : QObject {
        QList<QObject*> shown;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show)
                shown << watched;
            return false;
        }
    } shows;
    popover->installEventFilter(&shows);
    dialog.installEventFilter(&shows);
    h.delegate->toggle();
    ASSERT_TRUE(popover->shown());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(shows.shown, (QList<QObject*>{popover, &dialog})) << "the dialog is shown after the popover";
}

// The popover opens at the height of the page it shows, whether its openings were prepared (the closed popover laid
// out and drawn unseen) or it is asked for before: measured only once shown, a page would open at the height guessed
// for its screen, or at the height of the part of it built so far, and jump a moment later. Pages: the agent page
// (its advice card made with a later reload, its rows as their room is known) and the home page.
TEST(TallyportDelegate, ThePopoverOpensAtTheHeightOfItsPageTheFirstTimeAsLater) {
    for (const AccountsRoute& route : {AccountsRoute::agent(QStringLiteral("claude")), AccountsRoute::home()}) {
        for (const bool prepared : {false, true}) {
            SCOPED_TRACE(route.kind() == AccountsRoute::Kind::home ? "home" : "agent");
            SCOPED_TRACE(prepared ? "opened once the openings were prepared" : "opened before");
            Harness h;
            bool ready = false;
            QObject::connect(h.delegate.get(), &TallyportDelegate::openingsPrepared, [&ready] { ready = true; });
            h.store().setState(page());
            h.store().showDesignRoute(route);
            if (prepared) {
                ASSERT_TRUE(test::spinUntil([&] { return ready; }, 5s));
            }
            PopoverHost* popover = h.delegate->popover();
            test::ShownHeights first;
            popover->installEventFilter(&first);
            h.delegate->toggle();
            test::drainEvents();
            popover->removeEventFilter(&first);
            h.delegate->toggle();
            ASSERT_FALSE(popover->shown());
            h.delegate->toggle();
            test::drainEvents();
            const int height = popover->height();
            ASSERT_FALSE(first.seen.isEmpty());
            EXPECT_EQ(first.seen.last(), height) << "the first opening ends where the later one stands";
            for (const int seen : first.seen)
                EXPECT_GE(seen, height) << "shown lower than the page is tall";
        }
    }
}

// The notice's banner stands under the page, outside what the page measures: a notice that comes on a page that does
// not change makes room for itself, so the page's foot stays in sight above it, and gives the room back as it goes.
TEST(TallyportDelegate, ThePopoverMakesRoomForANoticeOnAnUnchangedPageAndGivesItBack) {
    Harness h;
    h.store().setState(page());
    PopoverHost* popover = h.delegate->popover();
    h.delegate->toggle();
    ASSERT_TRUE(test::spinUntil([&] { return popover->shown() && h.store().contentHeight(); }, 5s));
    test::drainEvents();
    const int bare = popover->height();
    constexpr int kBanner = 56;
    const struct {
        const char* what;
        std::function<void()> change;
        int height;
    } steps[] = {
        {"an error notice comes", [&] { h.store().show(QStringLiteral("Could not switch the session"), true); },
         bare + kBanner},
        {"dismissed", [&] { h.store().setNotice(std::nullopt); }, bare},
        {"a notice comes", [&] { h.store().show(QStringLiteral("Session moved"), false); }, bare + kBanner},
        {"another takes its place", [&] { h.store().show(QStringLiteral("Session moved again"), true); },
         bare + kBanner},
        {"dismissed again", [&] { h.store().setNotice(std::nullopt); }, bare},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        test::drainEvents();
        EXPECT_EQ(popover->height(), step.height);
    }
}

// The engine's accounts service as the screens meet it: each path answers what it is set to answer when the answer
// goes out. Held, it answers nothing until it is let go, as an engine stopped in its tracks; a request cancelled
// meanwhile ends on the next turn of the event loop, as one over the network does.
class HeldService final : public AccountsTransport {
public:
    void set(const QString& path, QByteArray body) { m_bodies.insert(path, std::move(body)); }
    void hold() { m_held = true; }
    void letGo() {
        m_held = false;
        emit m_release.cancelled();
    }
    qsizetype asked(const QString& path) const { return m_asked.count(path); }

    QCoro::Task<AccountsTransportResult> send(AccountsTransportRequest request, CancelToken cancel) override {
        m_asked.append(request.path);
        if (m_held && !cancel.isCancelled()) {
            CancelSignal wake;
            QObject::connect(&m_release, &CancelSignal::cancelled, &wake, &CancelSignal::cancelled);
            cancel.onCancel(&wake, [&wake] { QTimer::singleShot(0, &wake, &CancelSignal::cancelled); });
            co_await qCoro(&wake, &CancelSignal::cancelled);
        }
        if (cancel.isCancelled())
            co_return AccountsTransportFailure{AccountsTransportFailure::kCancelledCode};
        co_return AccountsTransportReply{200, m_bodies.value(request.path, QByteArrayLiteral("{}")), false};
    }

private:
    QHash<QString, QByteArray> m_bodies;
    QList<QString> m_asked;
    bool m_held = false;
    CancelSignal m_release;
};

// The delegate's store with a client of `service`, which answers the page `shown` and no sessions resting on it.
void attachService(Harness& h, const std::shared_ptr<HeldService>& service, const AccountsPageState& shown) {
    service->set(QStringLiteral("/api/accounts"), test::json(shown));
    service->set(QStringLiteral("/api/accounts/sessions"), R"({"at":0,"folders":0,"byAccount":{},"failures":[]})");
    h.store().setState(shown);
    auto client = AccountsAPI::create(QStringLiteral("http://127.0.0.1:4555/?t=s3cret"), service);
    ASSERT_TRUE(client.ok());
    h.store().attach(client.value());
    ASSERT_TRUE(test::spinUntil([&] { return !h.store().loading(); }, 5s));
}

// Whether the open popover shows `text` in one of its labels.
bool showsText(const PopoverHost& popover, const QString& text) {
    for (const QLabel* label : popover.findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

// The screens that ask the engine for what they show (the linked computers, the sessions of every computer, the
// readiness checklist) open once their answer came, at the height it gives them from their first frame: shown
// before, they would open at a spinner's height and grow a moment later. An engine that does not answer within the
// wait leaves the popover to open without the answer, at the height of what the screen shows then, and the answer
// changes that height once: at the tallest guessed for the screen, the popover would open only to shrink. An opening
// asked again while it waits does not open, and what it asked for is nobody's: the screen asks nothing more while
// closed, and its next opening shows what the engine answers then, not what it answered for the opening given up.
// A screen seen before, shown again once the popover closed (its entry chosen again, the program launched again, or
// on Wayland alone a click on the icon), is a return to its route: the screen starts afresh and asks the engine as
// the popover opens, waiting for it as a first one does, rather than open on the earlier answer (a computer forgotten
// meanwhile still offered, an installation done still asked for) and shrink when the new one comes.
TEST(TallyportDelegate, AScreenThatAsksTheEngineOpensWithItsAnswerOrChangesOnceWhenItComes) {
    struct Screen {
        const char* name;
        AccountsRoute route;
        QString path;
        QByteArray answer;
        QString shows;
        QByteArray later; // what the engine answers later, shorter: an opening given up, or the screen seen before
        QString showsLater;
    };
    const auto fleet = [](const QList<const char*>& titles) {
        QStringList sessions;
        for (qsizetype i = 0; i < titles.size(); ++i)
            sessions << QStringLiteral(R"({"machine":"studio","kind":"codex","sid":"s%1","title":"%2",)"
                                       R"("lastActivityAt":0,"state":"open","target":"studio/s%1"})")
                            .arg(i + 1)
                            .arg(QLatin1String(titles[i]));
        return QStringLiteral(R"({"machines":[{"name":"studio","status":"online"},{"name":"loft","status":"offline"}],)"
                              R"("sessions":[%1],"pulled":true})")
            .arg(sessions.join(QLatin1Char(',')))
            .toUtf8();
    };
    const Screen screens[] = {
        {"computers", AccountsRoute::computers(), QStringLiteral("/api/accounts/computers"),
         R"({"daemon":{"up":true},"computers":[{"name":"atelier","machineId":"m1","reaches":true},)"
         R"({"name":"loft","machineId":"m2","reaches":false}]})",
         QStringLiteral("atelier"),
         R"({"daemon":{"up":true},"computers":[{"name":"grenier","machineId":"m3","reaches":true}]})",
         QStringLiteral("grenier")},
        {"sessions", AccountsRoute::fleet(), QStringLiteral("/api/accounts/fleet"),
         fleet({"Sort the inbox", "Tidy the notes"}), QStringLiteral("Sort the inbox"), fleet({"Write the report"}),
         QStringLiteral("Write the report")},
        {"readiness", AccountsRoute::ready(), QStringLiteral("/api/accounts/ready"),
         R"({"missing":[{"need":"link"},{"need":"cli"},{"need":"account","kind":"codex"}]})",
         QStringLiteral("No other computer is linked."), R"({"missing":[{"need":"git"},{"need":"daemon"}]})",
         QStringLiteral("Developer tools are missing.")},
    };
    // How the popover comes back on a screen seen before.
    enum class Answer { soon, late, askedAgain, seenBefore, launchedAgain, clickedAgain };
    for (const Screen& screen : screens) {
        for (const Answer answer : {Answer::soon, Answer::late, Answer::askedAgain, Answer::seenBefore,
                                    Answer::launchedAgain, Answer::clickedAgain}) {
            SCOPED_TRACE(screen.name);
            SCOPED_TRACE(answer == Answer::soon         ? "answered soon"
                         : answer == Answer::late       ? "answered past the wait"
                         : answer == Answer::askedAgain ? "asked again while it waits"
                         : answer == Answer::seenBefore
                             ? "seen before, its entry chosen again, answer changed meanwhile, answered past the wait"
                         : answer == Answer::launchedAgain
                             ? "seen before, shown again by a launch, answer changed meanwhile, answered past the wait"
                             : "seen before, shown again by a click on the icon (Wayland alone), answer changed "
                               "meanwhile, answered past the wait");
            const bool again =
                answer == Answer::seenBefore || answer == Answer::launchedAgain || answer == Answer::clickedAgain;
            Harness h(QStringLiteral("quiet"), {}, answer != Answer::clickedAgain);
            auto service = std::make_shared<HeldService>();
            service->set(screen.path, screen.answer);
            attachService(h, service, page());
            PopoverHost* popover = h.delegate->popover();
            if (again) {
                h.delegate->show(screen.route);
                ASSERT_TRUE(test::spinUntil([&] { return popover->shown() && showsText(*popover, screen.shows); }, 5s));
                h.delegate->toggle();
                test::drainEvents();
                ASSERT_FALSE(popover->shown());
                service->set(screen.path, screen.later);
            }
            test::ShownHeights heights;
            popover->installEventFilter(&heights);

            service->hold();
            const qsizetype before = service->asked(screen.path);
            if (answer == Answer::launchedAgain)
                h.delegate->toggle(TallyportDelegate::Asker::launch);
            else if (answer == Answer::clickedAgain)
                h.delegate->toggle(TallyportDelegate::Asker::pointer);
            else
                h.delegate->show(screen.route);
            test::drainEvents();
            EXPECT_FALSE(popover->shown()) << "shown before the screen's answer";
            EXPECT_EQ(service->asked(screen.path), before + 1) << "the opening did not ask the engine once";
            QString shows = screen.shows;
            switch (answer) {
            case Answer::soon:
                service->letGo();
                ASSERT_TRUE(test::spinUntil([&] { return popover->shown(); }, 5s));
                break;
            case Answer::late:
            case Answer::seenBefore:
            case Answer::launchedAgain:
            case Answer::clickedAgain: {
                h.clock->advance(NativePage::kAnswerWait);
                test::drainEvents();
                ASSERT_TRUE(popover->shown()) << "still waiting past the wait";
                if (again) {
                    EXPECT_FALSE(showsText(*popover, screen.shows)) << "opened on the answer of the earlier opening";
                    shows = screen.showsLater;
                }
                const int opened = popover->height();
                service->letGo();
                ASSERT_TRUE(test::spinUntil([&] { return popover->height() != opened; }, 5s))
                    << "the answer changed nothing";
                EXPECT_LT(opened, popover->height()) << "opened taller than its answer";
                break;
            }
            case Answer::askedAgain: {
                h.delegate->toggle();
                h.clock->advance(NativePage::kAnswerWait);
                test::drainEvents();
                EXPECT_FALSE(popover->shown()) << "opened although asked again";
                service->letGo();
                test::drainEvents();
                const qsizetype asked = service->asked(screen.path);
                // Long enough for any loop of a screen's to ask again.
                h.clock->advance(1h);
                test::drainEvents();
                EXPECT_EQ(service->asked(screen.path), asked) << "asked again while closed";
                service->set(screen.path, screen.later);
                shows = screen.showsLater;
                h.delegate->toggle();
                ASSERT_TRUE(test::spinUntil([&] { return popover->shown(); }, 5s));
                break;
            }
            }
            ASSERT_TRUE(test::spinUntil([&] { return showsText(*popover, shows); }, 5s)) << shows.toStdString();
            test::drainEvents();
            if (answer == Answer::askedAgain || again) {
                EXPECT_FALSE(showsText(*popover, screen.shows)) << "shows an answer read for an earlier opening";
            }
            ASSERT_FALSE(heights.seen.isEmpty());
            EXPECT_EQ(heights.seen.last(), popover->height());
            EXPECT_LT(popover->height(), int(PanelSize::kTallest) - 100) << "the screen is shorter than the tallest";
            EXPECT_EQ(test::heightChanges(heights.seen), answer == Answer::late || again ? 1 : 0)
                << "heights " << testing::PrintToString(heights.seen);
        }
    }
}

// A screen that holds the user's work (here the step "Link a computer" chosen) is kept when the program is launched
// again: the popover opens on it at once, and the screen asks the engine again as it shows, to show what it answers
// now under the step the user left it on.
TEST(TallyportDelegate, AScreenHoldingTheUsersWorkIsShownAgainAsLeftAndAsksTheEngineAtOnce) {
    const QString path = QStringLiteral("/api/accounts/computers");
    Harness h;
    auto service = std::make_shared<HeldService>();
    service->set(path, R"({"daemon":{"up":true},"computers":[{"name":"atelier","machineId":"m1","reaches":true}]})");
    attachService(h, service, page());
    PopoverHost* popover = h.delegate->popover();
    h.delegate->show(AccountsRoute::computers());
    ASSERT_TRUE(
        test::spinUntil([&] { return popover->shown() && showsText(*popover, QStringLiteral("atelier")); }, 5s));
    const QPointer<NativeComputersView> screen = popover->findChild<NativeComputersView*>();
    ASSERT_TRUE(screen);
    auto* link = screen->findChild<QAbstractButton*>("linkAComputer");
    ASSERT_TRUE(link);
    link->click();
    test::drainEvents();
    h.delegate->toggle();
    test::drainEvents();
    ASSERT_FALSE(popover->shown());

    service->set(path, R"({"daemon":{"up":true},"computers":[{"name":"grenier","machineId":"m3","reaches":true}]})");
    service->hold();
    const qsizetype before = service->asked(path);
    h.delegate->toggle(TallyportDelegate::Asker::launch);
    test::drainEvents();
    ASSERT_TRUE(popover->shown()) << "waited, though the screen had something to show";
    EXPECT_EQ(popover->findChild<NativeComputersView*>(), screen.data()) << "built afresh: the step is gone";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the contents drawn over go
    auto* already = screen->findChild<QAbstractButton*>("alreadyHaveLink");
    EXPECT_TRUE(already && already->isVisible()) << "the step is gone";
    EXPECT_EQ(service->asked(path), before + 1) << "the screen shown again did not ask the engine";
    service->letGo();
    ASSERT_TRUE(test::spinUntil(
        [&] { return screen->flow().view() && screen->flow().view()->computers.value(0).name == u"grenier"; }, 5s));
    EXPECT_EQ(screen->flow().entry(), ComputerLinkEntry::choose);
}

// A route asked for while an opening waits for its screen's answer (another entry of the tower menu chosen meanwhile)
// is the one the opening shows: it asks for that route's answer at once and shows it as soon as it comes, rather than
// wait out the moment given to the screen it left.
TEST(TallyportDelegate, ARouteAskedWhileAnOpeningWaitsIsTheOneItShows) {
    Harness h;
    auto service = std::make_shared<HeldService>();
    service->set(QStringLiteral("/api/accounts/ready"), R"({"missing":[{"need":"link"}]})");
    attachService(h, service, page());
    PopoverHost* popover = h.delegate->popover();
    service->hold();
    h.delegate->show(AccountsRoute::computers());
    test::drainEvents();
    ASSERT_FALSE(popover->shown()) << "shown before the screen's answer";
    h.delegate->show(AccountsRoute::ready());
    test::drainEvents();
    EXPECT_FALSE(popover->shown()) << "shown before the screen's answer";
    EXPECT_EQ(service->asked(QStringLiteral("/api/accounts/ready")), 1) << "the screen shown not asked";
    service->letGo();
    ASSERT_TRUE(test::spinUntil([&] { return popover->shown(); }, 5s)) << "still waiting for the screen it left";
    EXPECT_TRUE(showsText(*popover, QStringLiteral("No other computer is linked.")));
}

// "Bring to this computer…" opens the resume sheet over the popover once the sheet's first answer (the plan of the
// session on the other computer) came, or a moment later. The popover closed meanwhile (Escape, which the popover
// takes while no sheet shows) takes the sheet along: the modal sheet does not open alone over no window when its
// answer comes, and comes back with the popover, asking anew then.
TEST(TallyportDelegate, TheResumeSheetOpensOnlyOverThePopover) {
    Harness h;
    auto service = std::make_shared<HeldService>();
    service->set(QStringLiteral("/api/accounts/fleet"),
                 R"({"machines":[{"name":"studio","status":"online"}],"sessions":[{"machine":"studio",)"
                 R"("kind":"codex","sid":"s1","title":"Sort the inbox","lastActivityAt":0,"state":"open",)"
                 R"("target":"studio/s1"}],)"
                 R"("pulled":true})");
    service->set(QStringLiteral("/api/accounts/move-plan"), test::readFixture(QStringLiteral("move-plan.json")));
    attachService(h, service, page([](AccountsPageState& p) { p.moves = true; }));
    PopoverHost* popover = h.delegate->popover();
    h.delegate->show(AccountsRoute::fleet());
    ASSERT_TRUE(test::spinUntil([&] { return popover->shown(); }, 5s));
    auto* fleet = popover->findChild<NativeFleetView*>();
    ASSERT_TRUE(fleet && fleet->flow().view() && !fleet->flow().view()->sessions.isEmpty());

    service->hold();
    fleet->flow().bring(fleet->flow().view()->sessions.first());
    test::drainEvents();
    const QPointer<NativeResumeView> sheet = popover->findChild<NativeResumeView*>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->isVisible()) << "opened before its answer";
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(popover->focusWidget() ? popover->focusWidget() : popover, &escape);
    test::drainEvents();
    ASSERT_FALSE(popover->shown());
    h.clock->advance(NativePage::kAnswerWait);
    service->letGo();
    test::drainEvents();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->isVisible()) << "opened over no popover";

    const qsizetype planned = service->asked(QStringLiteral("/api/accounts/move-plan"));
    h.delegate->toggle();
    ASSERT_TRUE(test::spinUntil([&] { return sheet && sheet->isVisible(); }, 5s)) << "not back with the popover";
    EXPECT_TRUE(popover->shown());
    EXPECT_GT(service->asked(QStringLiteral("/api/accounts/move-plan")), planned) << "its answer not asked anew";
    EXPECT_TRUE(sheet->flow().plan());
}

TEST(TallyportDelegate, TheRefreshQuestionIsAskedOnlyForQuotaAndRecheckedAfterwards) {
    struct Case {
        const char* why;
        std::function<void(AccountsPageState&)> edit;
        bool asked;
    };
    const Case cases[] = {
        {"a readable row with a cost", {}, true},
        {"no costs",
         [](AccountsPageState& s) {
             for (auto& row : s.view.rows)
                 row.readCost.reset();
         },
         false},
        {"costly rows that cannot be read",
         [](AccountsPageState& s) {
             for (auto& row : s.view.rows)
                 row.verbs.read = row.readCost.value_or(0) == 0;
         },
         false},
    };
    for (const auto& c : cases) {
        Harness h;
        h.store().setState(page(c.edit));
        h.answer = false;
        QCoro::waitFor(h.delegate->refreshPressed());
        EXPECT_EQ(h.questions.size(), c.asked ? 1 : 0) << c.why;
    }

    // A quit that arrives while the question is up wins over the refresh.
    Harness h;
    h.store().setState(page());
    h.store().attach(AccountsAPI::create(QStringLiteral("http://127.0.0.1:9/api/accounts?t=secret")).value());
    h.whileAsking = [&] { h.delegate->requestQuit(); };
    QCoro::waitFor(h.delegate->refreshPressed());
    ASSERT_EQ(h.questions.size(), 1);
    EXPECT_EQ(h.questions[0].message, "Refresh accounts?");
    EXPECT_FALSE(h.store().busy()) << "no refresh was sent";
}

// Once the revival budget is spent the banner says to refresh: the popover's refresh then does what the menu's
// does, starting the engine again without asking about quota, and the engine's return is announced.
TEST(TallyportDelegate, ThePopoversRefreshStartsAnEngineThatGaveUp) {
    Harness h;
    h.store().setState(page());
    const std::optional<qint32> first = h.delegate->brain().processIdentifier();
    ASSERT_TRUE(first);
    ASSERT_EQ(::kill(*first, SIGKILL), 0);
    ASSERT_TRUE(test::spinUntil([&] { return !h.delegate->brain().processIdentifier(); }, 10s));
    // The first death schedules a restart on the delegate's clock, which stands still; five more spend the budget.
    for (int i = 0; i < 5; ++i) {
        h.uptime += 10;
        h.delegate->onExit(9);
    }
    ASSERT_TRUE(h.store().notice());
    EXPECT_TRUE(h.store().notice()->text.endsWith(QStringLiteral("Refresh to start it again.")));

    h.delegate->toggle();
    test::drainEvents();
    NativeAccountsRoot* root = h.delegate->accountsRoot();
    ASSERT_TRUE(root && root->isVisible());
    ASSERT_TRUE(root->refreshButton()->isEnabled()) << "the page is still held";
    root->refreshButton()->click();
    test::drainEvents();
    EXPECT_TRUE(h.questions.isEmpty()) << "no quota is read by starting the engine";
    EXPECT_FALSE(root->alert()) << "nor does the window ask";
    ASSERT_TRUE(test::spinUntil([&] { return h.delegate->brain().processIdentifier().has_value(); }, 10s));
    EXPECT_NE(h.delegate->brain().processIdentifier(), first);
    EXPECT_TRUE(h.delegate->revived()) << "its ready frame will announce the return";

    // With the engine running the window's own refresh rule is back: a read that costs quota is asked first.
    root->refreshButton()->click();
    test::drainEvents();
    EXPECT_TRUE(root->alert());
    root->alert()->reject();
    test::drainEvents();
}

// An engine that dies on its way up, before it ever served a page, waits its delay to be started again, and spends
// its revival budget, with no page held. Whether it waits or gave up, the menu and the window agree that no engine
// runs: every place that offers a refresh or a retry starts it at once, as the menu's refresh does, and the page
// comes.
TEST(TallyportDelegate, AnEngineThatDiedBeforeItsFirstPageStartsAtOnceFromEveryRefreshWhileItWaitsOrOnceItGaveUp) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    ASSERT_FALSE(node.isEmpty());
    const auto choose = [](const std::vector<TowerMenuItem>& items, const QString& title) -> const TowerMenuItem* {
        for (const TowerMenuItem& item : items)
            if (item.title == title)
                return &item;
        return nullptr;
    };
    enum class Place { popoverTryAgain, popoverRefresh, menuTryAgain, menuRefresh };
    QList<std::pair<bool, Place>> cases; // whether it gave up, and where the user asks
    for (const bool gaveUp : {false, true})
        for (const Place place :
             {Place::popoverTryAgain, Place::popoverRefresh, Place::menuTryAgain, Place::menuRefresh})
            cases.append({gaveUp, place});
    for (const std::pair<bool, Place>& c : std::as_const(cases)) {
        const bool gaveUp = c.first;
        const Place place = c.second;
        SCOPED_TRACE(std::string(gaveUp ? "gave up, " : "waiting, ") + std::to_string(int(place)));
        QTemporaryDir home;
        const QString falter = home.filePath(QStringLiteral("falter"));
        ASSERT_TRUE(QFile(falter).open(QIODevice::WriteOnly));
        Harness h(QStringLiteral("falter"), {{"FAKE_FALTER", falter},
                                             {"FAKE_NODE", node},
                                             {"TALLYPORT_DEMO_SCENARIO", test::fixturePath("brain/scenario.json")}});
        // Each death waits its delay on the delegate's clock, which moves only here; the sixth gives up.
        if (gaveUp) {
            for (const auto delay : {1s, 2s, 4s, 8s, 16s}) {
                ASSERT_TRUE(test::spinUntil([&] { return h.clock->pending() == 1; }, 10s));
                h.clock->advance(delay);
            }
        } else {
            ASSERT_TRUE(test::spinUntil([&] { return h.clock->pending() == 1; }, 10s));
        }
        ASSERT_TRUE(test::spinUntil([&] { return h.store().engineStopped(); }, 10s));
        ASSERT_TRUE(h.store().notice());
        EXPECT_TRUE(h.store().notice()->text.endsWith(gaveUp ? QStringLiteral("Refresh to start it again.")
                                                             : QStringLiteral("it is starting again.")));
        EXPECT_FALSE(h.store().state());
        EXPECT_FALSE(h.store().api());
        ASSERT_TRUE(QFile::remove(falter));

        h.delegate->toggle();
        test::drainEvents();
        NativeAccountsRoot* root = h.delegate->accountsRoot();
        ASSERT_TRUE(root && root->isVisible());
        ASSERT_TRUE(root->retryButton()->isVisible()) << "the failure form shows";
        EXPECT_TRUE(root->retryButton()->isEnabled());
        EXPECT_TRUE(root->refreshButton()->isEnabled());
        h.delegate->towerMenu()->aboutToOpen();
        h.delegate->towerMenu()->closed();
        const auto& items = h.delegate->towerMenu()->items();
        const TowerMenuItem* menuRetry = choose(items, QStringLiteral("Try Again"));
        const TowerMenuItem* menuRefresh = choose(items, QStringLiteral("Refresh Accounts"));
        ASSERT_TRUE(menuRetry && menuRefresh);
        EXPECT_TRUE(menuRefresh->enabled);

        switch (place) {
        case Place::popoverTryAgain:
            root->retryButton()->click();
            break;
        case Place::popoverRefresh:
            root->refreshButton()->click();
            break;
        case Place::menuTryAgain:
            menuRetry->action();
            break;
        case Place::menuRefresh:
            menuRefresh->action();
            break;
        }
        ASSERT_TRUE(test::spinUntil([&] { return h.store().state().has_value(); }, 20s));
        EXPECT_FALSE(h.store().engineStopped());
        EXPECT_TRUE(h.questions.isEmpty()) << "starting the engine reads no quota";
        EXPECT_FALSE(h.delegate->revived()) << "the return was announced";
        ASSERT_TRUE(h.store().notice());
        EXPECT_FALSE(h.store().notice()->error);
        EXPECT_EQ(h.delegate->brain().processIdentifier().has_value(), true);
    }
}

TEST(TallyportDelegate, ASecondQuitRequestEndsAtOnce) {
    Harness h("stubborn");
    QElapsedTimer clock;
    clock.start();
    h.delegate->requestQuit();
    EXPECT_TRUE(h.delegate->terminating());
    EXPECT_TRUE(h.exits.isEmpty()) << "the first request waits for the engine";
    h.delegate->requestQuit();
    EXPECT_EQ(h.exits, QList<int>{0});
    // The engine, which ignores SIGTERM, is killed with it: the stop under way sees it end long before its 2.5 s.
    ASSERT_TRUE(test::spinUntil([&] { return h.exits.size() == 2; }, 10s));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(h.delegate->brain().processIdentifier());
}

TEST(TallyportDelegate, ACaptureWaitsForThePageOnTheStoresSignalThenOpensThePopoverAndWrites) {
    const QString path = QStringLiteral("/tmp/ombrix-capture-%1.png").arg(QCoreApplication::applicationPid());
    QFile::remove(path);
    for (const bool fails : {false, true}) {
        Harness h;
        h.captureFailure = fails ? std::optional<QString>(QStringLiteral("File exists")) : std::nullopt;
        QStringList logs;
        SystemLog::setSink([&](const QString& line) { logs << line; });
        // Refused without a word: the long form of the folder, a folder elsewhere, not an image.
        for (const char* refused : {"/private/tmp/a.png", "/etc/a.png", "/tmp/a.jpg"})
            h.delegate->captureView(QString::fromUtf8(refused));
        h.delegate->captureView(path);
        test::drainEvents();
        EXPECT_FALSE(h.delegate->popover()->shown()) << "no page yet: nothing opens";
        h.store().setState(page());
        ASSERT_TRUE(test::spinUntil([&] { return h.delegate->popover()->shown(); }, 2s));
        EXPECT_TRUE(h.captures.isEmpty()) << "the view settles first";
        h.clock->advance(250ms);
        ASSERT_TRUE(test::spinUntil([&] { return !h.captures.isEmpty(); }, 2s));
        EXPECT_EQ(h.captures, QStringList{path});
        SystemLog::setSink({});
        EXPECT_EQ(logs, fails ? QStringList{"tallyport: own-view export failed"} : QStringList{});
    }
}

// A capture opens the closed popover and takes the picture once the view has settled. An opening that waits for its
// screen's answer shows the popover only when the answer comes: the view settles from that showing, so the picture
// holds the answer, not the spinner that stood in for it while the popover was still closed.
TEST(TallyportDelegate, ACaptureSettlesOnceTheOpeningHasShown) {
    Harness h;
    const QString path = QStringLiteral("/tmp/ombrix-capture-late-%1.png").arg(QCoreApplication::applicationPid());
    QFile::remove(path);
    auto service = std::make_shared<HeldService>();
    service->set(QStringLiteral("/api/accounts/computers"),
                 R"({"daemon":{"up":true},"computers":[{"name":"atelier","machineId":"m1","reaches":true}]})");
    attachService(h, service, page());
    h.store().open(AccountsRoute::computers());
    PopoverHost* popover = h.delegate->popover();

    service->hold();
    h.delegate->captureView(path);
    test::drainEvents();
    EXPECT_FALSE(popover->shown()) << "shown before the screen's answer";
    h.clock->advance(TallyportDelegate::kCaptureSettle);
    test::drainEvents();
    EXPECT_TRUE(h.captures.isEmpty()) << "taken while the opening waited";
    service->letGo();
    ASSERT_TRUE(test::spinUntil([&] { return popover->shown(); }, 5s));
    EXPECT_TRUE(h.captures.isEmpty()) << "the view settles first";
    h.clock->advance(TallyportDelegate::kCaptureSettle);
    ASSERT_EQ(h.captures, QStringList{path});
    EXPECT_TRUE(showsText(*popover, QStringLiteral("atelier"))) << "taken before the answer showed";
}

TEST(TallyportDelegate, ACaptureGivesUpSilentlyWhenNoPageComesWithinEightSeconds) {
    Harness h;
    const QString path = QStringLiteral("/tmp/ombrix-capture-none-%1.png").arg(QCoreApplication::applicationPid());
    QFile::remove(path);
    h.delegate->captureView(path);
    h.clock->advance(TallyportDelegate::kCaptureWait);
    test::drainEvents();
    h.store().setState(page());
    h.clock->advance(TallyportDelegate::kCaptureSettle);
    test::drainEvents();
    EXPECT_FALSE(h.delegate->popover()->shown());
    EXPECT_TRUE(h.captures.isEmpty());
}

// ---- The desktop's dark and light switch ----

// Set in the program's own process that the test below starts.
constexpr const char* kAppearanceStart = "OMBRIX_TEST_APPEARANCE_START";
constexpr int kStarts = 10;

const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

// What the program shows: the application's palette (one of the program's own, or another) and the scheme the
// kit draws the popover in.
QString shownAppearance(const TallyportDelegate& delegate) {
    const auto name = [](ColorScheme scheme) {
        return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
    };
    const QPalette palette = QApplication::palette();
    QString shown = QStringLiteral("other");
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        if (palette == NativePalette::of(scheme))
            shown = name(scheme);
    }
    return QStringLiteral("appearance: palette %1, kit %2")
        .arg(shown, name(KitEnvironment::scheme(delegate.popover())));
}

// One start, in a process of its own, in the program's order: the reader of the desktop's appearance is made first,
// on the session bus, before anything else in the process has used D-Bus; then the delegate launches. Tells what it
// shows at once and after each change, and ends when its input closes.
void runOneStart() {
    DesktopAppearance appearance;
    Harness h(QStringLiteral("quiet"), {}, true, &appearance);
    const auto tell = [&h] {
        std::printf("%s\n", qPrintable(shownAppearance(*h.delegate)));
        std::fflush(stdout);
    };
    // After the delegate's own handler, which was connected at launch.
    QObject::connect(&appearance, &DesktopAppearance::changed, tell);
    tell();
    bool ended = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&ended] {
        char byte = 0;
        ended = ::read(STDIN_FILENO, &byte, 1) <= 0;
    });
    ASSERT_TRUE(test::spinUntil([&] { return ended; }, 60s));
}

// The desktop switches from light to dark and back while the program runs, as soon as the program has read it:
// every window's palette and the kit's colours follow, in every start. Whether the program hears of a switch is
// settled in the first moments of its process, so each start is a process of its own.
TEST(TallyportDelegate, TheDesktopsSwitchBetweenDarkAndLightIsFollowedInEveryStart) {
    if (qEnvironmentVariableIsSet(kAppearanceStart)) {
        runOneStart();
        return;
    }
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    test::FakeSettingsPortal portal;
    ASSERT_TRUE(portal.serve(bus.connect()));
    bool read = false;
    QObject::connect(&portal, &test::FakeSettingsPortal::answered, [&read](const QString& group, const QString& key) {
        read = read || (group == kAppearanceGroup && key == kColorSchemeKey);
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QString::fromLatin1(kAppearanceStart), QStringLiteral("1"));
    const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(self->test_suite_name(), self->name());

    for (int start = 1; start <= kStarts; ++start) {
        SCOPED_TRACE(start);
        portal.settings[{kAppearanceGroup, kColorSchemeKey}] = 2u; // prefers light
        read = false;
        QProcess program;
        program.setProcessEnvironment(environment);
        QStringList told;
        QObject::connect(&program, &QProcess::readyReadStandardOutput, [&] {
            while (program.canReadLine()) {
                const QString line = QString::fromUtf8(program.readLine()).trimmed();
                if (line.startsWith(QStringLiteral("appearance: ")))
                    told << line;
            }
        });
        program.start(QCoreApplication::applicationFilePath(), {filter});
        const auto output = [&] { return (told.join('\n') + '\n' + program.readAllStandardError()).toStdString(); };
        ASSERT_TRUE(test::spinUntil([&] { return read; }, 30s)) << output();
        for (const auto& [preference, scheme] : {std::pair{1u, "dark"}, std::pair{2u, "light"}}) {
            const qsizetype before = told.size();
            portal.change(kAppearanceGroup, kColorSchemeKey, preference);
            const QString shown = QStringLiteral("appearance: palette %1, kit %1").arg(QLatin1String(scheme));
            ASSERT_TRUE(test::spinUntil([&] { return told.mid(before).contains(shown); }, 20s))
                << shown.toStdString() + '\n' + output();
        }
        program.closeWriteChannel();
        ASSERT_TRUE(program.waitForFinished(30000)) << output();
        EXPECT_EQ(program.exitCode(), 0) << output();
    }
}

} // namespace
} // namespace ombrix
