/*
 * Builds the desktop services the application delegate works with and owns them for this object's
 * life. These are an appearance reader on the shared session bus, a key-press watch, a chime
 * player, desktop notifications and quit signals. `desktop()` packs them into callbacks that
 * capture `this`, so this object must outlive every callback it hands out. When
 * `WindowingSystem::placesWindows()` holds, toasts go to a panel made on first use; otherwise they
 * go to desktop notifications.
 */
#include "app/ui/DesktopServices.h"

#include "accounts/service/KeyPressWatch.h"
#include "accounts/service/ui/AccountsInstallOfferBox.h"
#include "design/ChimePlayer.h"
#include "design/Toast.h"
#include "design/ToastNotifications.h"
#include "design/ui/ToastPanel.h"
#include "foundation/NativeFlowError.h"
#include "platform/Bundle.h"
#include "platform/BusReading.h"
#include "platform/DesktopAppearance.h"
#include "platform/DesktopNotifications.h"
#include "platform/InstanceBus.h"
#include "platform/QuitSignals.h"
#include "platform/WindowingSystem.h"
#include "platform/ui/StatusItem.h"
#include "tools/ui/NativeScreenshots.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

namespace ombrix {

namespace {

// The connection to the session bus that the status item, its exported menu, the notifications and the appearance
// reader share (Qt's own), made to read on after a huge call to its name before any of them is on it.
QDBusConnection sharedSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    BusReading::goOnAfterHugeCalls(bus);
    return bus;
}

} // namespace

DesktopServices::DesktopServices()
    : m_appearance(std::make_unique<DesktopAppearance>(sharedSessionBus())),
      m_keys(std::make_unique<KeyPressWatch>(QCoreApplication::instance())),
      m_chimes(std::make_unique<ChimePlayer>()),
      m_notifications(std::make_unique<DesktopNotifications>()),
      m_quitSignals(std::make_unique<QuitSignals>()) {}

DesktopServices::~DesktopServices() = default;

Toast& DesktopServices::toast() {
    // Made on the first toast, not in the constructor, so a desktop whose toasts go to
    // notifications never creates the panel.
    if (!m_toast)
        m_toast = std::make_unique<Toast>(std::make_unique<ToastPanel>(), Toast::Environment::system(*m_appearance));
    return *m_toast;
}

TallyportDelegate::Desktop DesktopServices::desktop() {
    TallyportDelegate::Desktop desktop;
    const Bundle bundle = Bundle::running();
    desktop.identifier = bundle.identifier();
    // The status item and the instance bus are owned by the returned desktop, while the appearance
    // is only lent from the pointer kept here.
    desktop.item = std::make_unique<StatusItem>(m_appearance.get());
    desktop.appearance = m_appearance.get();
    desktop.bus = std::make_unique<InstanceBus>(desktop.identifier);
    desktop.placesWindows = WindowingSystem::placesWindows();
    if (desktop.placesWindows) {
        desktop.toast = [this](const Toast::Style& style, const QRectF& anchor, const ScreenAreas& screens,
                               std::function<void()> press) {
            toast().show(style, anchor, std::move(press), ToastPanel::screensOf(screens));
        };
        desktop.dismissToast = [this] {
            // Before the first toast there is no panel, and so nothing to dismiss.
            if (m_toast)
                m_toast->dismiss();
        };
    } else {
        // Created only in this branch, which is why the callbacks set here use it without a check.
        m_notifiedToasts = std::make_unique<ToastNotifications>(*m_notifications);
        desktop.toast = [this](const Toast::Style& style, const QRectF&, const ScreenAreas&,
                               std::function<void()> press) {
            m_notifiedToasts->show(style, std::move(press));
        };
        desktop.dismissToast = [this] { m_notifiedToasts->dismiss(); };
    }
    desktop.play = [this](Chime::Sound sound) { m_chimes->play(sound); };
    desktop.notify = [this](const NotificationFrame& frame) { m_notifications->post(frame.title, frame.body); };
    desktop.reducedMotion = [this] { return m_appearance->reducedMotion(); };
    desktop.handlingKeyPress = [this] { return m_keys->handlingKeyPress(); };
    desktop.ask = [](QWidget* parent, TallyportDelegate::Question question) {
        // The same guarded box as the install offer: plain text, no default button, Escape cancels.
        return AccountsInstallOfferBox::ask(
            AccountsInstallOffer{question.message, question.informative, question.confirm, question.cancel}, parent);
    };
    desktop.askInstall = [](QWidget* parent, AccountsInstallOffer offer) {
        return AccountsInstallOfferBox::ask(std::move(offer), parent);
    };
    // An empty answer means the capture succeeded; a failure comes back as its localized
    // description.
    desktop.capture = [](QWidget* view, const QString& path) -> std::optional<QString> {
        try {
            NativeScreenshots::capture(*view, path);
            return std::nullopt;
        } catch (const NativeFlowError& error) {
            return error.localizedDescription();
        }
    };
    // Wall-clock milliseconds since the epoch, unlike `uptime`, which counts seconds on a
    // monotonic clock.
    desktop.now = [] { return double(QDateTime::currentMSecsSinceEpoch()); };
    desktop.uptime = [] {
        // The timer starts on the first call, so uptime counts from that call: 1.5 s later it
        // returns 1.5, nanoseconds divided by 1e9.
        static const QElapsedTimer monotonic = [] {
            QElapsedTimer timer;
            timer.start();
            return timer;
        }();
        return double(monotonic.nsecsElapsed()) / 1e9;
    };
    desktop.clock = AccountsClock::system();
    desktop.updates = DesktopUpdates::Operations::live();
    desktop.oldCopies = &OldAppRetirement::installed;
    desktop.exit = [](int status) {
        // Queued, so that an end asked before the event loop runs still ends it as soon as it starts.
        QTimer::singleShot(0, QCoreApplication::instance(), [status] { QCoreApplication::exit(status); });
    };
    return desktop;
}

} // namespace ombrix
