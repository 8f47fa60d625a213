#include "app/ui/TallyportDelegate.h"

#include "accounts/moves/ui/NativeMoveSlots.h"
#include "accounts/service/AccountsAPI.h"
#include "accounts/service/AccountsStore.h"
#include "accounts/service/WaitAlertMinutes.h"
#include "accounts/window/ui/NativeAccountsRoot.h"
#include "accounts/window/ui/NativeWindowViews.h"
#include "app/BrainProcess.h"
#include "app/PanelSize.h"
#include "app/ui/PopoverHost.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativePalette.h"
#include "lifecycle/DesktopRelaunch.h"
#include "lifecycle/DesktopUpdate.h"
#include "lifecycle/ui/OnboardingHost.h"
#include "platform/CaptureFile.h"
#include "platform/DesktopAppearance.h"
#include "platform/InstanceBus.h"
#include "platform/SystemLog.h"
#include "platform/WindowingSystem.h"
#include "platform/ui/StatusItem.h"
#include "tower/TowerMenu.h"
#include "tower/TowerStatusGlyph.h"
#include "tower/TowerWords.h"
#include "tower/ui/TowerMenuExportView.h"
#include "tower/ui/TowerMenuView.h"
#include "watch/ActivityModel.h"
#include "watch/AgentsWords.h"
#include "watch/WaitingWords.h"
#include "watch/ui/ActivityWindow.h"

#include <QApplication>
#include <QLocale>

#include <qcoro/qcorosignal.h>

#include <chrono>
#include <cmath>
#include <utility>

namespace ombrix {

namespace {

// Returns once `done` holds, asked at each `changed` of `sender`; or once `bound` has passed on `clock`, or `stop` is
// turned (the caller checks which). What it connects ends with the wait.
template <typename Sender, typename Signal>
QCoro::Task<> untilOrBound(Sender* sender, Signal changed, std::function<bool()> done,
                           std::shared_ptr<AccountsClock> clock, std::chrono::milliseconds bound, CancelToken stop) {
    if (done())
        co_return;
    const CancelToken ended = CancelToken::create();
    QObject watch;
    QObject::connect(sender, changed, &watch, [done, ended] {
        if (done())
            ended.cancel();
    });
    stop.onCancel(&watch, [ended] { ended.cancel(); });
    co_await clock->sleep(bound, ended);
}

Chime::Sound chimeOf(const QString& tone) {
    if (tone == QStringLiteral("soon"))
        return Chime::Sound::soon;
    if (tone == QStringLiteral("out"))
        return Chime::Sound::out;
    return Chime::Sound::back;
}

} // namespace

TallyportDelegate::TallyportDelegate(Desktop desktop, QObject* parent)
    : QObject(parent),
      m_desktop(std::move(desktop)),
      m_store(std::make_unique<AccountsStore>(m_desktop.clock, m_desktop.play, m_desktop.handlingKeyPress)),
      m_brain(std::make_unique<BrainProcess>(m_desktop.brain)),
      m_item(std::move(m_desktop.item)) {
    if (!m_desktop.glyph)
        m_desktop.glyph = TowerStatusGlyph::remembering();
    m_activity = std::make_unique<ActivityWindow>();
    m_clock.setInterval(kClockInterval);
    connect(&m_clock, &QTimer::timeout, this, &TallyportDelegate::renderTower);
}

TallyportDelegate::~TallyportDelegate() {
    m_life.end();
    m_clock.stop();
    m_waits.cancel();
    stopAnswerWait();
}

NativeAccountsRoot* TallyportDelegate::accountsRoot() const {
    return m_popover ? qobject_cast<NativeAccountsRoot*>(m_popover->content()) : nullptr;
}

// ---- Launch ----

void TallyportDelegate::applicationDidFinishLaunching() { retireOldCopies(); }

void TallyportDelegate::retireOldCopies() {
    QList<OldApp> copies = m_desktop.oldCopies ? m_desktop.oldCopies() : QList<OldApp>{};
    if (copies.isEmpty()) {
        launch();
        return;
    }
    retireThenLaunch(std::move(copies));
}

QCoro::Task<> TallyportDelegate::retireThenLaunch(QList<OldApp> copies) {
    const Lifetime::Witness alive = m_life.witness();
    const QList<OldAppRetirement::Failure> failures =
        co_await OldAppRetirement::retire(std::move(copies), m_desktop.clock);
    if (alive.expired())
        co_return;
    for (const OldAppRetirement::Failure& failure : failures)
        SystemLog::write(QStringLiteral("ombrix: ") + failure.bundle + QStringLiteral(" stayed in place: ") +
                         failure.reason);
    launch();
    if (!failures.isEmpty() && m_launched)
        tell(AccountsNotice(m_store->text(QStringLiteral("L’ancienne app n’a pas pu aller à la Corbeille : "),
                                          QStringLiteral("The old app couldn’t be moved to the Trash: ")) +
                                failures.first().bundle,
                            true));
}

void TallyportDelegate::launch() {
    // 1. Single instance: before any tray icon, window or engine exists.
    if (m_desktop.bus) {
        connect(m_desktop.bus.get(), &InstanceBus::openRequested, this, [this] { toggle(Asker::launch); });
        connect(m_desktop.bus.get(), &InstanceBus::captureRequested, this, &TallyportDelegate::captureView);
        if (m_desktop.bus->claim() == InstanceBus::Claim::taken) {
            InstanceBus::postOpen(m_desktop.identifier, m_desktop.bus->connection());
            m_terminating = true;
            m_desktop.exit(0);
            return;
        }
    }
    m_launched = true;
    if (!m_desktop.placesWindows)
        SystemLog::write(WindowingSystem::unplacedNote());

    // 3-4. The status item and the tower menu, which any activation of the item opens; the update controller's
    // timers start once the menu shows its row.
    makeTowerMenu();
    if (DesktopUpdates* controller = updates())
        controller->start();
    connect(m_menuView->menu(), &QMenu::aboutToHide, this, [this] { m_resting.afterWork(); });
    if (m_item) {
        m_item->setMenuProvider([this] { return m_menuView ? m_menuView->menu() : nullptr; });
        if (!m_desktop.placesWindows)
            m_item->setActivation([this] { toggle(); });
        connect(m_item.get(), &StatusItem::schemeChanged, this, &TallyportDelegate::renderTower);
        // A host may read the exported menu as soon as the item appears, before anyone opens it.
        connect(m_item.get(), &StatusItem::menuExported, m_towerMenu.get(), &TowerMenu::buildUnseen);
        m_item->setExportedMenu(m_exportView->menu());
        connect(m_exportView.get(), &TowerMenuExportView::openingServed, this, [this] { m_resting.afterWork(); });
        m_item->install();
    }

    // 6. Store hooks.
    const Lifetime::Witness alive = m_life.witness();
    m_store->setSendWaitAlert([this, alive](qint64 minutes) {
        if (!alive.expired())
            m_brain->send(QStringLiteral("wait-alert ") + QString::number(minutes));
    });
    // The welcome window's owner, made before the hook that opens it.
    OnboardingHost::Hooks welcome;
    welcome.send = [this, alive](const QString& line) {
        if (!alive.expired())
            m_brain->send(line);
    };
    welcome.closePopover = [this, alive] {
        if (!alive.expired() && popoverShown())
            m_popover->hide();
    };
    welcome.show = [this, alive](const AccountsRoute& route) {
        if (!alive.expired())
            show(route);
    };
    welcome.play = m_desktop.play;
    m_welcome = std::make_unique<OnboardingHost>(m_store.get(), std::move(welcome));
    m_welcome->follow(m_desktop.appearance);
    m_store->setShowWelcome([this, alive] {
        if (!alive.expired())
            openWelcome(OnboardingModel::Step::hello);
    });
    m_store->setAskInstall([this, alive](AccountsInstallOffer offer) -> QCoro::Task<bool> {
        if (alive.expired() || !m_desktop.askInstall)
            co_return false;
        co_return co_await m_desktop.askInstall(m_popover.get(), std::move(offer));
    });

    // 7-8. The glyph and its clock.
    renderTower();
    m_clock.start();

    // 9-10. The popover and the accounts window in it, which the popover alone sizes.
    m_popover = std::make_unique<PopoverHost>();
    if (!m_desktop.placesWindows)
        m_popover->setFloating();
    m_popover->setItemFrame(
        [this](const ScreenAreas& screens) { return m_item ? m_item->place(screens) : std::nullopt; });
    NativeAccountsSlots views;
    fillWindowViews(views, kWaitAlertMinutes);
    NativeMoveSlots::fill(views);
    auto* root = new NativeAccountsRoot(m_store.get(), std::move(views));
    root->setTallest(int(PanelSize::kTallest));
    // While no engine runs, the window's refresh and try-again are the menu's refresh: they start the engine instead
    // of reading nothing.
    root->setRefreshFirst([this, alive] {
        if (alive.expired() || !m_store->engineStopped())
            return false;
        refreshPressed();
        return true;
    });
    m_popover->setContent(root);
    connect(root, &NativeAccountsRoot::arrived, this, &TallyportDelegate::finishOpening);
    followAppearance();
    connect(m_popover.get(), &PopoverHost::closed, this, &TallyportDelegate::popoverDidClose);

    // 11. Sizing, now and on every change of what decides it.
    for (auto changed :
         {&AccountsStore::routeChanged, &AccountsStore::stateChanged, &AccountsStore::contentHeightChanged})
        connect(m_store.get(), changed, this, &TallyportDelegate::sizePanel);
    // The notice's banner stands outside the measured page, and counts only under one: a notice that changes nothing
    // of the height leaves the popover where it stands, at the height the layout may hold it to meanwhile (the view
    // of a page that could not be read, which comes and goes with its notice).
    connect(m_store.get(), &AccountsStore::noticeChanged, this, [this] {
        if (panelHeight(m_panelLimit) != m_panelHeight)
            sizePanel();
    });
    sizePanel();

    // 12. Engine callbacks. The client is made from the address text exactly as the frame checked it.
    m_brain->onReady = [this](const QUrl&, const QString& address) { onReady(address); };
    m_brain->onTower = [this](const TowerFrame& frame) { onTower(frame); };
    m_brain->onWaiting = [this](const WaitingFrame& frame) { onWaiting(frame); };
    m_brain->onOverdue = [this](const QList<WaitingSession>& sessions) { onOverdue(sessions); };
    m_brain->onAgents = [this](const AgentsFrame& frame) { onAgents(frame); };
    m_brain->onService = [this](const ServiceFrame& frame) { onService(frame); };
    m_brain->onOnboarding = [this](const OnboardingFrame& frame) { onOnboarding(frame); };
    m_brain->onNotify = [this](const NotificationFrame& frame) { onNotify(frame); };
    m_brain->onExit = [this](qint32 status) { onExit(status); };

    // 13. The engine.
    startBrain();

    // What the first openings would make for the first time is made while nobody waits for it.
    prepareWhenResting();
}

void TallyportDelegate::prepareWhenResting() {
    // On the event loop's own timers, not the application's clock: nothing waits for this, and it holds no sleep
    // of that clock. With the first page the menu's account rows and the popover's pages are made as they show.
    const auto prepare = [this] {
        if (std::exchange(m_preparing, true))
            return;
        QTimer::singleShot(kPrepareRest, this, [this] {
            if (!m_terminating)
                prepareOpenings();
        });
    };
    if (m_store->state()) {
        prepare();
        return;
    }
    auto arrived = std::make_shared<QMetaObject::Connection>();
    *arrived = connect(m_store.get(), &AccountsStore::stateChanged, this, [this, prepare, arrived] {
        if (!m_store->state())
            return;
        disconnect(*arrived);
        prepare();
    });
    QTimer::singleShot(kPrepareWait, this, prepare);
}

void TallyportDelegate::prepareOpenings() {
    if (m_menuView)
        m_menuView->prepare();
    // The popover's pages are brought up to the store before its unseen drawing, and kept so while it is closed:
    // an opening then only shows them (a launch asks for the popover within a frame or two).
    if (NativeAccountsRoot* root = accountsRoot())
        root->keepCurrentWhileHidden();
    if (m_popover && !m_popover->shown())
        layOutUnseen();
    // What the rehearsal left warm stays for the first opening; the closings give it back.
    emit openingsPrepared();
}

void TallyportDelegate::layOutUnseen() {
    m_popover->prepare();
    // The page's height as laid out, for the popover to open at: measured only once shown, the page would show at
    // the height guessed for its screen and change to its own a moment later.
    if (NativeAccountsRoot* root = accountsRoot())
        root->handOverHeight();
}

void TallyportDelegate::readyPopover() {
    NativeAccountsRoot* root = accountsRoot();
    if (!root)
        return;
    const bool behind = root->stale();
    if (!behind && (!m_store->state() || m_store->contentHeight()))
        return; // ready as the last opening or the rehearsal left it
    // Made in a shown window, a page's widgets show a turn later and its rows once their room is known: measured
    // meanwhile, the popover would shrink and grow back in front of the user.
    if (behind)
        root->reload();
    layOutUnseen();
}

QCoro::Task<> TallyportDelegate::startBrain() {
    const Lifetime::Witness alive = m_life.witness();
    m_store->setEngineStopped(false);
    const auto failure = co_await m_brain->start();
    if (alive.expired())
        co_return;
    if (failure && !failure->isCancellation()) {
        m_store->show(failure->localizedDescription(), true);
        // Nothing starts it again on its own: the refresh is left to do it.
        m_store->setEngineStopped(true);
    }
    emit brainStartEnded();
}

void TallyportDelegate::makeTowerMenu() {
    const Lifetime::Witness alive = m_life.witness();
    TowerMenu::Frames frames;
    frames.tower = [this, alive] { return alive.expired() ? std::nullopt : m_tower; };
    frames.waiting = [this, alive] { return alive.expired() ? WaitingFrame::none : m_waiting; };
    frames.agents = [this, alive] { return alive.expired() ? std::nullopt : m_agents; };
    frames.service = [this, alive] { return alive.expired() ? std::nullopt : m_service; };

    // What waits for a later turn of the event loop runs once the menu has closed.
    const auto later = [this](std::function<void()> action) { QTimer::singleShot(0, this, std::move(action)); };
    TowerMenu::Callbacks callbacks;
    callbacks.open = [this, alive](const AccountsRoute& route) {
        if (alive.expired())
            return;
        // Adding an account starts a sign-in from nothing, as the window's own button does: what a previous sign-in
        // left behind would otherwise preset the screen to that account.
        if (route == AccountsRoute::add())
            m_store->addAccount();
        show(route);
    };
    callbacks.refresh = [this, alive, later] {
        if (!alive.expired())
            later([this] { refreshPressed(); });
    };
    callbacks.activity = [this, alive, later] {
        if (!alive.expired())
            later([this] { openActivity(); });
    };
    callbacks.told = [this, alive](const AccountsNotice& notice) {
        if (!alive.expired())
            tell(notice);
    };
    callbacks.turnOn = [this, alive, later] {
        if (!alive.expired())
            later([this] { openWelcome(OnboardingModel::Step::ready); });
    };
    callbacks.quit = [this, alive, later] {
        if (!alive.expired())
            later([this] { requestQuit(); });
    };

    TowerMenu::Environment environment;
    environment.now = m_desktop.now;
    environment.clock = m_desktop.clock;
    // The menu's own rule says when a switch chimes (the sound switch chimes even with sounds off).
    environment.chime = m_desktop.play;
    if (updates()) {
        environment.autoUpdates = &DesktopUpdate::isOn;
        environment.setAutoUpdates = &DesktopUpdate::setOn;
    }
    m_towerMenu = std::make_unique<TowerMenu>(m_store.get(), std::move(frames), std::move(callbacks), updates(),
                                              std::move(environment));
    m_menuView = std::make_unique<TowerMenuView>(m_towerMenu.get());
    m_exportView = std::make_unique<TowerMenuExportView>(m_towerMenu.get());
    connect(m_store.get(), &AccountsStore::stateChanged, m_exportView.get(), &TowerMenuExportView::follow);
}

void TallyportDelegate::followAppearance() {
    const QPointer<DesktopAppearance> appearance(m_desktop.appearance);
    if (!appearance || !m_popover)
        return;
    const auto apply = [this, appearance] {
        if (!appearance || !m_popover)
            return;
        // Every window takes the scheme's palette (menus, boxes, sheets, the tower menu, the activity and welcome
        // windows); the popover and the activity window also draw the kit's colours of the scheme.
        NativePalette::applyToApplication(appearance->scheme());
        KitEnvironment::setScheme(m_popover.get(), appearance->scheme());
        KitEnvironment::setReduceMotion(m_popover.get(), appearance->reducedMotion());
        m_activity->setScheme(appearance->scheme());
    };
    connect(appearance, &DesktopAppearance::changed, m_popover.get(), apply);
    apply();
}

// ---- Glyph and size ----

QString TallyportDelegate::locale() const {
    return m_store->state() ? m_store->state()->locale : QLocale::system().name();
}

void TallyportDelegate::renderTower() {
    // What changes the glyph (a frame, the engine's end, the passing time) changes the exported menu too.
    if (m_exportView)
        m_exportView->follow();
    if (!m_item || !m_item->installed())
        return;
    m_item->setGlyph(
        m_desktop.glyph(m_tower, m_waiting, m_desktop.now(), m_store->french(), locale(), m_item->scheme()));
}

void TallyportDelegate::sizePanel() {
    if (!m_popover)
        return;
    const ScreenAreas screens = ScreenAreas::read();
    sizePanelUnder(m_item ? m_item->frame(screens) : std::nullopt, screens);
}

void TallyportDelegate::sizePanelUnder(const std::optional<QRectF>& anchor, const ScreenAreas& screens) {
    if (!m_popover)
        return;
    m_panelLimit = PanelSize::limit(anchor ? PopoverHost::availableFor(*anchor, screens) : std::nullopt);
    m_panelHeight = panelHeight(m_panelLimit);
    m_popover->setPanelHeight(m_panelHeight, screens);
}

double TallyportDelegate::panelHeight(double limit) const {
    return PanelSize::height(m_store->route(), m_store->state(), m_store->contentHeight(),
                             m_store->notice().has_value(), limit);
}

// ---- Frame handlers ----

bool TallyportDelegate::soundsAllowed() const { return !m_store->state() || m_store->state()->soundsOn(); }

bool TallyportDelegate::popoverShown() const { return m_popover && m_popover->shown(); }

void TallyportDelegate::toastUnderItem(const Toast::Style& style, std::function<void()> press) {
    if (!m_item || !m_desktop.toast)
        return;
    const ScreenAreas screens = ScreenAreas::read();
    if (const std::optional<QRectF> anchor = m_item->frame(screens))
        m_desktop.toast(style, *anchor, screens, std::move(press));
}

void TallyportDelegate::onReady(const QString& address) {
    auto client = AccountsAPI::create(address, {}, kClientTimeout);
    if (!client) {
        m_store->show(client.localizedDescription(), true);
        return;
    }
    m_store->attach(std::move(client).value());
    if (m_revived) {
        m_revived = false;
        m_store->show(m_store->text(QStringLiteral("Le moteur de Ombrix est reparti"),
                                    QStringLiteral("Ombrix\u2019s engine is back")),
                      false);
    }
}

void TallyportDelegate::onTower(const TowerFrame& frame) {
    m_tower = frame;
    renderTower();
    const QList<TowerMoment> moments = m_moments.next(frame, m_desktop.now());
    if (moments.isEmpty())
        return;
    // Of several moments only the first is acted on.
    const TowerMoment& moment = moments.first();
    const bool gesture = m_store->gesture(moment.kind).has_value();
    if (!popoverShown())
        toastUnderItem(TowerWords::toast(moment, gesture, m_store->french(), m_store->locale()));
    // The chime plays whether or not the toast showed.
    if (soundsAllowed())
        m_desktop.play(chimeOf(moment.tone));
}

void TallyportDelegate::onWaiting(const WaitingFrame& frame) {
    m_waiting = frame;
    renderTower();
    const QList<WaitingSession> fresh = m_calls.next(frame);
    if (!fresh.isEmpty()) {
        const WaitingSession& first = fresh.first();
        if (!popoverShown())
            toastUnderItem(WaitingWords::toast(first, fresh.size() - 1, m_store->french(), m_store->locale()));
        if (first.asks() && soundsAllowed())
            m_desktop.play(Chime::Sound::ask);
    }
    // Every waiting frame reports the engine's own setting, absent included: it is recorded, not sent back.
    m_store->recordWaitAlert(frame.alertMinutes);
    if (m_overdue.keep(frame))
        remind(false);
}

void TallyportDelegate::onOverdue(const QList<WaitingSession>& sessions) {
    m_overdue.drop(sessions);
    remind(true);
}

void TallyportDelegate::remind(bool ring) {
    const std::optional<WaitingSession> shown = m_overdue.shown();
    if (!shown) {
        if (m_desktop.dismissToast)
            m_desktop.dismissToast();
        return;
    }
    if (ring && soundsAllowed())
        m_desktop.play(Chime::Sound::ask);
    const Toast::Style style = WaitingWords::overdue(*shown, m_overdue.pending().size() - 1, m_desktop.now(),
                                                     m_store->french(), m_store->locale());
    const Lifetime::Witness alive = m_life.witness();
    const WaitingSession session = *shown;
    // The reminder shows even while the popover is open.
    toastUnderItem(style, [this, alive, session] {
        if (alive.expired())
            return;
        m_overdue.opened(session.id);
        // The next reminder shows first: a failure to find the terminal, told as a toast by the opening, then
        // comes after it instead of being replaced unseen.
        if (m_overdue.shown())
            remind(false);
        openSession(session.target, session.pid);
    });
}

void TallyportDelegate::onAgents(const AgentsFrame& frame) {
    // A result is told once, even when the engine died and came back in between and repeats it.
    std::optional<AgentsFrame::Goodbye> told;
    if (frame.goodbye && frame.goodbye != m_toldGoodbye)
        told = frame.goodbye;
    m_agents = frame;
    m_activity->update(frame);
    if (m_exportView)
        m_exportView->follow();
    if (!told)
        return;
    m_toldGoodbye = told;
    tell(AccountsNotice(AgentsWords::goodbye(*told, m_store->french(), m_store->locale()), !told->refused.isEmpty()));
}

void TallyportDelegate::onNotify(const NotificationFrame& frame) {
    if (m_desktop.notify)
        m_desktop.notify(frame);
}

void TallyportDelegate::onService(const ServiceFrame& frame) {
    m_service = frame;
    if (m_exportView)
        m_exportView->follow();
    if (m_welcome)
        m_welcome->onService(frame);
}

void TallyportDelegate::onOnboarding(const OnboardingFrame& frame) {
    m_onboarding = frame;
    // The host hands the frame to an open welcome and opens it, at hello, for the first frame that asks.
    if (m_welcome)
        m_welcome->onOnboarding(frame);
}

void TallyportDelegate::onExit(qint32 status) {
    if (m_terminating)
        return;
    m_waiting = WaitingFrame::none;
    m_agents.reset();
    m_activity->update(std::nullopt);
    m_service.reset();
    // Every poll would otherwise send the dead engine's token to a port that any local process may take next.
    m_store->detach();
    // Also while a start waits its turn: a refresh in the meantime starts it at once, from the menu as from the window.
    m_store->setEngineStopped(true);
    if (m_overdue.keep(WaitingFrame::none))
        remind(false);
    renderTower();

    const QString start = m_store->text(QStringLiteral("Le moteur de Ombrix s'est arrêté"),
                                        QStringLiteral("Ombrix\u2019s engine stopped")) +
                          QStringLiteral(" (") + QString::number(status) + QLatin1Char(')');
    const std::optional<double> delay = m_revival.delay(m_desktop.uptime());
    if (!delay) {
        m_store->show(start + m_store->text(QStringLiteral(". Actualisez pour le relancer."),
                                            QStringLiteral(". Refresh to start it again.")),
                      true);
        return;
    }
    m_store->show(start + m_store->text(QStringLiteral(", il redémarre."), QStringLiteral(", it is starting again.")),
                  true);
    m_revived = true;
    restartAfter(*delay);
}

QCoro::Task<> TallyportDelegate::restartAfter(double seconds) {
    const Lifetime::Witness alive = m_life.witness();
    const auto clock = m_desktop.clock;
    // A wait that ends early counts as finished.
    co_await clock->sleep(std::chrono::milliseconds(qint64(std::llround(seconds * 1000))), m_waits);
    if (alive.expired() || m_terminating)
        co_return;
    startBrain();
}

// ---- Actions ----

void TallyportDelegate::tell(const AccountsNotice& notice) {
    if (popoverShown())
        return;
    toastUnderItem(
        TowerWords::notice(m_store->display(notice.text), notice.error, m_store->french(), m_store->locale()));
}

void TallyportDelegate::show(const AccountsRoute& route) {
    m_store->open(route);
    // The key press ends before the route opens.
    const Asker asker = m_desktop.handlingKeyPress && m_desktop.handlingKeyPress() ? Asker::keyPress : Asker::pointer;
    QTimer::singleShot(0, this, [this, asker] {
        if (popoverShown())
            return;
        if (m_opening)
            proceedOpening(); // the opening under way shows the new route, and waits for its page instead
        else
            toggle(asker);
    });
}

void TallyportDelegate::toggle(Asker asker) {
    if (!m_popover || m_terminating)
        return;
    if (m_popover->shown()) {
        m_popover->hide();
        return;
    }
    if (m_opening) {
        dropOpening();
        return;
    }
    // Asked once for the whole opening: on X11 the tray icon's place and what panels reserve are round trips to the
    // server.
    ScreenAreas screens = ScreenAreas::read();
    const std::optional<QRectF> anchor = m_item ? m_item->frame(screens) : std::nullopt;
    if (!anchor)
        return;
    // Read now: the key press being handled is over by the time a page's answer has come.
    const bool keyPress = asker == Asker::keyPress || (m_desktop.handlingKeyPress && m_desktop.handlingKeyPress());
    m_opening = Opening{*anchor, std::move(screens), keyPress, keyPress || asker == Asker::launch};
    // Shown again, a screen shows what the engine answers now, not what it answered at an earlier showing.
    if (NativeAccountsRoot* root = accountsRoot())
        root->reopen();
    proceedOpening();
}

void TallyportDelegate::proceedOpening() {
    readyPopover();
    NativeAccountsRoot* root = accountsRoot();
    if (root && root->awaiting()) {
        // Shown before its answer, the page would open at a spinner's height and change a moment later in front of
        // the user: asked for now, the answer usually comes within a few frames.
        root->prefetch();
        if (root->awaiting()) {
            if (!m_answerWait) {
                m_answerWait = CancelToken::create();
                waitForAnswer(*m_answerWait);
            }
            return;
        }
    }
    finishOpening();
}

QCoro::Task<> TallyportDelegate::waitForAnswer(CancelToken cancel) {
    const Lifetime::Witness alive = m_life.witness();
    const auto clock = m_desktop.clock;
    const bool passed = co_await clock->sleep(NativePage::kAnswerWait, cancel);
    if (!alive.expired() && passed)
        finishOpening();
}

void TallyportDelegate::stopAnswerWait() {
    if (const std::optional<CancelToken> wait = std::exchange(m_answerWait, std::nullopt))
        wait->cancel();
}

void TallyportDelegate::finishOpening() {
    stopAnswerWait();
    const std::optional<Opening> opening = std::exchange(m_opening, std::nullopt);
    if (!opening)
        return;
    if (m_popover && !m_terminating && !m_popover->shown()) {
        readyPopover();
        // Past the wait without its answer, the page opens as it stands, at that height, which the answer changes
        // once: at the tallest guessed for its screen, it would open tall only to shrink a moment later.
        if (NativeAccountsRoot* root = accountsRoot(); root && root->awaiting())
            root->handOverHeight(true);
        sizePanelUnder(opening->anchor, opening->screens);
        if (opening->ring)
            NativeFocusRing::opensFromKeyboard(m_popover.get());
        const bool reduced = m_desktop.reducedMotion && m_desktop.reducedMotion();
        m_popover->showUnder(opening->anchor, opening->screens, !reduced && !opening->keyPress);
        m_store->setVisible(true);
    }
    emit openingEnded();
}

void TallyportDelegate::dropOpening() {
    stopAnswerWait();
    if (!std::exchange(m_opening, std::nullopt))
        return;
    // What the page asked for this opening is nobody's now: its next showing asks anew.
    if (NativeAccountsRoot* root = accountsRoot())
        root->dropPrefetch();
    emit openingEnded();
}

void TallyportDelegate::popoverDidClose() {
    m_store->setVisible(false);
    m_resting.afterWork();
}

QCoro::Task<> TallyportDelegate::refreshPressed() {
    if (!m_launched || m_terminating)
        co_return;
    if (m_store->engineStopped()) {
        m_revival.reset();
        m_revived = true;
        startBrain();
        co_return;
    }
    double cost = 0;
    if (m_store->state()) {
        for (const AccountView& row : m_store->state()->view.rows) {
            if (row.verbs.read && row.readCost)
                cost += *row.readCost;
        }
    }
    if (cost > 0 && m_desktop.ask) {
        const Lifetime::Witness alive = m_life.witness();
        const Question question{
            m_store->text(QStringLiteral("Actualiser les comptes ?"), QStringLiteral("Refresh accounts?")),
            m_store->text(QStringLiteral("Cette lecture utilise les agents et peut consommer du quota."),
                          QStringLiteral("This reads the agents and can consume quota.")),
            m_store->text(QStringLiteral("Actualiser"), QStringLiteral("Refresh")),
            m_store->text(QStringLiteral("Annuler"), QStringLiteral("Cancel"))};
        const bool confirmed = co_await m_desktop.ask(popoverShown() ? m_popover.get() : nullptr, question);
        // Frames, an engine death or a quit may have come while the question was up.
        if (alive.expired() || !confirmed || m_terminating || m_store->engineStopped() || !m_store->api())
            co_return;
    }
    co_await refresh();
}

QCoro::Task<> TallyportDelegate::refresh() {
    const Lifetime::Witness alive = m_life.witness();
    const std::optional<QUuid> before = m_store->notice() ? std::optional(m_store->notice()->id) : std::nullopt;
    co_await m_store->refresh();
    if (alive.expired())
        co_return;
    if (m_store->notice() && m_store->notice()->id != before)
        tell(*m_store->notice());
}

void TallyportDelegate::openWelcome(OnboardingModel::Step step) {
    if (popoverShown())
        m_popover->hide();
    if (m_welcome && !m_terminating)
        m_welcome->openWelcome(step);
}

void TallyportDelegate::openActivity() {
    if (popoverShown())
        m_popover->hide();
    const Lifetime::Witness alive = m_life.witness();
    m_activity->show([this, alive] {
        return std::make_unique<ActivityModel>(
            m_store.get(), m_agents,
            [this, alive](qint32 pid) {
                if (!alive.expired())
                    openSession(std::nullopt, pid);
            },
            [this, alive] {
                if (!alive.expired())
                    m_brain->send(QStringLiteral("goodbye"));
            },
            m_desktop.now);
    });
}

void TallyportDelegate::openSession(const std::optional<QString>& target, std::optional<qint32> pid) {
    if (m_towerMenu)
        m_towerMenu->open(TowerMenu::Call{target, pid});
}

TallyportDelegate::UpdateHooks TallyportDelegate::updateHooks() {
    const Lifetime::Witness alive = m_life.witness();
    UpdateHooks hooks;
    hooks.french = [this, alive] { return !alive.expired() && m_store->french(); };
    hooks.notify = [this, alive](const AccountsNotice& notice) {
        if (!alive.expired())
            tell(notice);
    };
    hooks.canInstall = [this, alive] { return alive.expired() || canInstall(); };
    return hooks;
}

DesktopUpdates* TallyportDelegate::updates() {
    if (!m_updates && m_desktop.updates) {
        const UpdateHooks hooks = updateHooks();
        DesktopUpdates::Hooks controller;
        controller.french = hooks.french;
        controller.notify = hooks.notify;
        controller.canInstall = hooks.canInstall;
        const Lifetime::Witness alive = m_life.witness();
        controller.restart = [this, alive] { return !alive.expired() && restartForUpdate(); };
        m_updates = std::make_unique<DesktopUpdates>(std::move(controller), *m_desktop.updates, m_desktop.clock);
    }
    return m_updates.get();
}

bool TallyportDelegate::restartForUpdate() {
    const std::optional<pid_t> script = m_desktop.relaunch ? m_desktop.relaunch() : [] {
        DesktopRelaunch::Options options;
        options.why = QStringLiteral("update");
        return DesktopRelaunch::start(options);
    }();
    if (!script) {
        SystemLog::write(QStringLiteral("ombrix: update relauncher could not start"));
        return false;
    }
    requestQuit();
    return true;
}

bool TallyportDelegate::canInstall() const {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isActiveWindow())
            return false;
    }
    return true;
}

// ---- Capture ----

void TallyportDelegate::captureView(const QString& path) {
    if (!m_launched || !CaptureFile::accept(path))
        return;
    capture(path);
}

QCoro::Task<> TallyportDelegate::capture(QString path) {
    const Lifetime::Witness alive = m_life.witness();
    const auto clock = m_desktop.clock;
    AccountsStore* store = m_store.get();
    // Each wait is started as a named task, its condition built outside the co_await expression: g++ 12 destroys the
    // temporaries of such an expression twice.
    auto stateRead = untilOrBound(
        store, &AccountsStore::stateChanged, [store] { return store->state().has_value(); }, clock, kCaptureWait,
        m_waits);
    co_await std::move(stateRead);
    if (alive.expired() || !m_store->state() || m_terminating)
        co_return;
    if (!popoverShown() && !m_opening)
        toggle();
    // An opening may wait a moment for its page's answer: the view settles from when it shows, not from the ask.
    auto opened = untilOrBound(
        this, &TallyportDelegate::openingEnded, [this] { return !m_opening; }, clock, kCaptureWait, m_waits);
    co_await std::move(opened);
    if (alive.expired())
        co_return;
    co_await clock->sleep(kCaptureSettle, m_waits);
    if (alive.expired() || !m_popover || !m_popover->content() || !m_desktop.capture)
        co_return;
    if (m_desktop.capture(m_popover->content(), path))
        SystemLog::write(QStringLiteral("tallyport: own-view export failed"));
}

// ---- Quit ----

void TallyportDelegate::requestQuit() {
    if (m_terminating) {
        // At once, but not without the engine: it is killed first instead of being given the rest of its grace,
        // which nobody would wait for.
        m_brain->kill();
        m_desktop.exit(0);
        return;
    }
    m_terminating = true;
    m_clock.stop();
    dropOpening();
    // Stopped now as well as at termination: their cancelled waits end on the event loop, which still turns while the
    // engine stops, and not after it, when they would be left hanging; and the update work under way ends now, not
    // once the event loop is over, when the worker would be waited for as long as that work may take.
    if (m_updates)
        m_updates->quit();
    m_store->setVisible(false);
    if (m_popover)
        m_popover->hide();
    [](TallyportDelegate* self, Lifetime::Witness alive) -> QCoro::Task<> {
        co_await self->m_brain->stop();
        if (!alive.expired())
            self->m_desktop.exit(0);
    }(this, m_life.witness());
}

void TallyportDelegate::applicationWillTerminate() {
    m_clock.stop();
    if (m_updates)
        m_updates->stop();
    if (m_desktop.bus)
        m_desktop.bus.reset();
    if (m_item)
        m_item->remove();
}

} // namespace ombrix
