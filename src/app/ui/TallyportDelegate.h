#pragma once

#include "accounts/service/AccountsCommandLines.h"
#include "accounts/service/AccountsNotice.h"
#include "accounts/service/AccountsRoute.h"
#include "app/BrainFrame.h"
#include "app/BrainProcessConfiguration.h"
#include "app/BrainRevival.h"
#include "design/Chime.h"
#include "design/Toast.h"
#include "foundation/AccountsClock.h"
#include "foundation/Lifetime.h"
#include "lifecycle/DesktopUpdates.h"
#include "lifecycle/OldAppRetirement.h"
#include "lifecycle/OnboardingFrame.h"
#include "lifecycle/OnboardingModel.h"
#include "platform/ColorScheme.h"
#include "platform/InstanceBus.h"
#include "platform/RestingMemory.h"
#include "platform/ScreenAreas.h"
#include "platform/StatusGlyph.h"
#include "platform/ui/StatusItem.h"
#include "tower/TowerFrame.h"
#include "tower/TowerMoments.h"
#include "watch/AgentsFrame.h"
#include "watch/OverdueCalls.h"
#include "watch/ServiceFrame.h"
#include "watch/WaitingFrame.h"
#include "watch/WaitingMoments.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ombrix {

class AccountsStore;
class ActivityWindow;
class BrainProcess;
class DesktopAppearance;
class NativeAccountsRoot;
class OnboardingHost;
class PopoverHost;
class TowerMenu;
class TowerMenuExportView;
class TowerMenuView;

// The menu-bar application's delegate: owns the long-lived objects of the interface, keeps the engine's latest
// frames and wires the components together. Everything runs on the main thread.
//
// The status item shows the tower glyph and opens the tower menu; the popover holds the accounts window; the
// welcome window comes from the onboarding host; older copies are retired before the launch, and the update
// controller behind the menu's update row starts with it. The activity window plugs in later without changing the
// order of launch (the member marked as a slot below).
class TallyportDelegate : public QObject {
    Q_OBJECT
public:
    // The confirmation asked before a refresh that may consume quota; answers true to go on.
    struct Question {
        QString message;
        QString informative;
        QString confirm;
        QString cancel;
    };

    // What the delegate drives of the desktop. The application's own come from `DesktopServices`; tests hand in
    // stand-ins.
    struct Desktop {
        std::unique_ptr<StatusItem> item;
        // The desktop's appearance, followed by the popover and the welcome window; absent: light, motion on.
        DesktopAppearance* appearance = nullptr;
        // The single-instance name and the open and capture calls; absent: no check, no calls.
        std::unique_ptr<InstanceBus> bus;
        // The running bundle's identifier (the object of the open call a second instance posts).
        std::optional<QString> identifier;
        BrainProcessConfiguration brain;
        // Whether windows of ours can stand beside the status item. Where they cannot (Wayland), an activation of
        // the item opens the popover as a floating dialog instead of the tower menu, and the toasts given below are
        // the desktop's notifications; the log says so once.
        bool placesWindows = true;

        // A toast under `anchor` on `screens`, as the caller read them for its placement.
        std::function<void(const Toast::Style&, const QRectF& anchor, const ScreenAreas& screens,
                           std::function<void()> press)>
            toast;
        std::function<void()> dismissToast;
        std::function<void(Chime::Sound)> play;
        std::function<void(const NotificationFrame&)> notify;
        std::function<bool()> reducedMotion;
        std::function<bool()> handlingKeyPress;
        // Answers the refresh confirmation, parented to `parent` when given.
        std::function<QCoro::Task<bool>(QWidget* parent, Question question)> ask;
        // Answers the offer to install the terminal command, parented to the popover.
        std::function<QCoro::Task<bool>(QWidget* parent, AccountsInstallOffer offer)> askInstall;
        // Writes `view` as an image to the capture path; answers why it could not.
        std::function<std::optional<QString>(QWidget* view, const QString& path)> capture;
        // The status item's face for the held frames in a colour scheme; absent: the tower glyph.
        std::function<StatusGlyph(const std::optional<TowerFrame>& tower, const WaitingFrame& waiting, double now,
                                  bool french, const QString& locale, ColorScheme scheme)>
            glyph;

        // Wall time in epoch milliseconds; a monotonic reading in seconds; waits on the event loop.
        std::function<double()> now;
        std::function<double()> uptime;
        std::shared_ptr<AccountsClock> clock;
        // Ends the event loop with a status (also before it runs: the end then comes as soon as it starts).
        std::function<void(int status)> exit;

        // The self-update's operations; absent: no update controller (the menu has no update row).
        std::optional<DesktopUpdates::Operations> updates;
        // Starts the relaunch script before a restart into an installed update; answers its process id. Absent:
        // the relaunch script with the running application's values.
        std::function<std::optional<pid_t>()> relaunch;
        // The older copies to retire before launch; absent: none are looked for.
        std::function<QList<OldApp>()> oldCopies;
    };

    // What the update controller is given of the delegate.
    struct UpdateHooks {
        std::function<bool()> french;
        std::function<void(const AccountsNotice&)> notify;
        std::function<bool()> canInstall;
    };

    static constexpr std::chrono::seconds kClockInterval{30};
    static constexpr double kClientTimeout = 30;
    static constexpr std::chrono::seconds kCaptureWait{8};
    static constexpr std::chrono::milliseconds kCaptureSettle{250};
    // After the start, how long the openings wait for the first page before they are made ready without it, and
    // the rest they leave the page's own work once it came.
    static constexpr std::chrono::seconds kPrepareWait{5};
    static constexpr std::chrono::milliseconds kPrepareRest{500};

    // Who asks for the popover, besides the event being handled when it opens (a key press there counts too).
    enum class Asker {
        pointer,  // a click, or nothing in particular (a reply, a capture)
        keyPress, // a key press handled before the opening (a menu entry chosen with a key opens its route later)
        launch,   // a launch of the program, typed in a terminal or chosen in a launcher
    };

    explicit TallyportDelegate(Desktop desktop, QObject* parent = nullptr);
    ~TallyportDelegate() override;

    void applicationDidFinishLaunching();
    // The quit: the first request stops the engine and ends the application once it has stopped; a second request
    // kills the engine and ends the application at once. Tray Quit, SIGTERM, SIGINT, SIGHUP and SIGQUIT all come
    // here.
    void requestQuit();
    void applicationWillTerminate();

    // Actions.
    void tell(const AccountsNotice& notice);
    void show(const AccountsRoute& route);
    // Opens the popover, or closes it. It fades in unless reduced motion is asked or a key press asked for it, and
    // shows the focus ring on its first control when the keyboard did (a key press or a launch). A page that awaits
    // its first answer is given a moment to get it first; asked again meanwhile, the popover does not open.
    void toggle(Asker asker = Asker::pointer);
    void popoverDidClose();
    QCoro::Task<> refreshPressed();
    void captureView(const QString& path);
    void renderTower();
    void sizePanel();
    void sizePanelUnder(const std::optional<QRectF>& anchor, const ScreenAreas& screens);
    // The popover's height by its rule for the store as it stands, under `limit`.
    double panelHeight(double limit) const;
    UpdateHooks updateHooks();
    // The update controller, made on first use; absent without update operations.
    DesktopUpdates* updates();
    // Whether an automatic update may install now: not while a window of ours is visible and has the keyboard.
    bool canInstall() const;

    // The welcome window at a step (after closing the popover).
    void openWelcome(OnboardingModel::Step step);
    // Slot of a later view: the activity window. It closes the popover; the rest comes with the window.
    void openActivity();
    // Brings a session's terminal to the front through the tower menu.
    void openSession(const std::optional<QString>& target, std::optional<qint32> pid);

    // Read by the views and by tests.
    AccountsStore& store() const { return *m_store; }
    BrainProcess& brain() const { return *m_brain; }
    StatusItem* item() const { return m_item.get(); }
    PopoverHost* popover() const { return m_popover.get(); }
    // The accounts window in the popover; absent before launch.
    NativeAccountsRoot* accountsRoot() const;
    TowerMenu* towerMenu() const { return m_towerMenu.get(); }
    TowerMenuView* menuView() const { return m_menuView.get(); }
    OnboardingHost* welcome() const { return m_welcome.get(); }
    ActivityWindow* activity() const { return m_activity.get(); }
    bool terminating() const { return m_terminating; }
    bool revived() const { return m_revived; }
    const std::optional<TowerFrame>& tower() const { return m_tower; }
    const WaitingFrame& waiting() const { return m_waiting; }
    const std::optional<AgentsFrame>& agents() const { return m_agents; }
    const std::optional<ServiceFrame>& service() const { return m_service; }
    const std::optional<OnboardingFrame>& onboarding() const { return m_onboarding; }
    const OverdueCalls& overdue() const { return m_overdue; }

    // The frame handlers, installed on the engine host at launch.
    void onReady(const QString& address);
    void onTower(const TowerFrame& frame);
    void onWaiting(const WaitingFrame& frame);
    void onOverdue(const QList<WaitingSession>& sessions);
    void onAgents(const AgentsFrame& frame);
    void onNotify(const NotificationFrame& frame);
    void onService(const ServiceFrame& frame);
    void onOnboarding(const OnboardingFrame& frame);
    void onExit(qint32 status);

    // Makes ahead, unseen, what the first opening of the tower menu and of the popover would make for the first
    // time; launch does it once the program rests after its start. The openings still build what they show anew.
    void prepareOpenings();

signals:
    // The engine's current start has ended (started or failed); for tests.
    void brainStartEnded();
    // The openings were made ready; for tests.
    void openingsPrepared();
    // An opening of the popover has shown it, or was given up before it showed.
    void openingEnded();

private:
    void retireOldCopies();
    QCoro::Task<> retireThenLaunch(QList<OldApp> copies);
    bool restartForUpdate();
    void launch();
    QCoro::Task<> startBrain();
    QCoro::Task<> restartAfter(double seconds);
    QCoro::Task<> refresh();
    QCoro::Task<> capture(QString path);
    void prepareWhenResting();
    // Lays the closed popover out and draws it unseen, then has the accounts window hand its height to the store.
    void layOutUnseen();
    // Before an opening: the accounts window brought up to the store and laid out unseen, when it is behind the store
    // or its height was not handed over.
    void readyPopover();
    // The opening asked for: the page it opens on is given a moment for its first answer, else it shows now.
    void proceedOpening();
    QCoro::Task<> waitForAnswer(CancelToken cancel);
    void stopAnswerWait();
    // Shows the popover as the opening asked, once its page has what it awaited or the wait is over.
    void finishOpening();
    // The opening was asked again, or the program quits, before it showed.
    void dropOpening();
    void remind(bool ring);
    bool soundsAllowed() const;
    bool popoverShown() const;
    QString locale() const;
    void toastUnderItem(const Toast::Style& style, std::function<void()> press = {});
    void makeTowerMenu();
    void followAppearance();

    Desktop m_desktop;
    std::unique_ptr<AccountsStore> m_store;
    std::unique_ptr<BrainProcess> m_brain;
    std::unique_ptr<StatusItem> m_item;
    std::unique_ptr<PopoverHost> m_popover;
    // Outlives the menu, which lets go of its change callback when it goes.
    std::unique_ptr<DesktopUpdates> m_updates;
    std::unique_ptr<TowerMenu> m_towerMenu;
    std::unique_ptr<TowerMenuView> m_menuView;
    // The tower menu's entries as the status item exports them.
    std::unique_ptr<TowerMenuExportView> m_exportView;
    std::unique_ptr<OnboardingHost> m_welcome;
    std::unique_ptr<ActivityWindow> m_activity;
    bool m_terminating = false;
    bool m_launched = false;
    bool m_preparing = false;
    // The limit and the height of the popover's last sizing.
    double m_panelLimit = 0;
    double m_panelHeight = 0;
    std::optional<TowerFrame> m_tower;
    TowerMoments m_moments;
    WaitingFrame m_waiting = WaitingFrame::none;
    std::optional<AgentsFrame> m_agents;
    // The last clean-up result told; it outlives engine deaths, which clear the held agents frame.
    std::optional<AgentsFrame::Goodbye> m_toldGoodbye;
    std::optional<ServiceFrame> m_service;
    std::optional<OnboardingFrame> m_onboarding;
    WaitingMoments m_calls;
    OverdueCalls m_overdue;
    BrainRevival m_revival;
    bool m_revived = false;
    QTimer m_clock;
    // An opening that waits for its page's first answer, and the end of that wait.
    struct Opening {
        QRectF anchor;
        // The screens as the opening read them, for its sizing and its placement.
        ScreenAreas screens;
        bool keyPress = false;
        bool ring = false;
    };
    std::optional<Opening> m_opening;
    std::optional<CancelToken> m_answerWait; // turned when the wait for the page's answer ends early
    // What the openings made and no longer need goes back to the system once the program rests after them.
    RestingMemory m_resting;
    // Turned when the delegate goes, so that its timed waits end with it.
    CancelToken m_waits = CancelToken::create();
    Lifetime m_life;
};

} // namespace ombrix
