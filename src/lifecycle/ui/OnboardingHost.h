#pragma once

#include "accounts/service/AccountsRoute.h"
#include "watch/ServiceFrame.h"
#include "design/Chime.h"
#include "lifecycle/OnboardingFrame.h"
#include "lifecycle/OnboardingModel.h"
#include "lifecycle/ui/OnboardingWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace ombrix {

class AccountsStore;
class DesktopAppearance;

// The application's side of the welcome: the one welcome window of the run, the latest onboarding and service
// frames, and the gate that lets a frame open the welcome by itself once. The delegate feeds it the engine's frames
// and asks it to open the welcome; it builds each model with the delegate's store and hooks.
class OnboardingHost : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Writes a line to the engine; the delegate makes it do nothing once the engine host is gone.
        std::function<void(const QString& line)> send;
        // Closes the accounts popover when it is shown.
        std::function<void()> closePopover;
        // Opens the accounts popover on a route.
        std::function<void(const AccountsRoute& route)> show;
        // Plays a chime through the application's player; muted while the page state turns sounds off, silent when
        // none is handed in.
        std::function<void(Chime::Sound sound)> play;
    };

    // Also takes the store's welcome action, which opens the welcome at its first page.
    OnboardingHost(AccountsStore* store, Hooks hooks, QObject* parent = nullptr);
    ~OnboardingHost() override;

    // Opens the welcome at `step`, after closing the popover.
    void openWelcome(OnboardingModel::Step step);
    // The engine's frames.
    void onOnboarding(const OnboardingFrame& frame);
    void onService(const ServiceFrame& frame);
    // Follows the desktop's appearance in the welcome window.
    void follow(DesktopAppearance* appearance);

    OnboardingWindow& welcome() { return m_welcome; }
    const std::optional<OnboardingFrame>& onboarding() const { return m_onboarding; }
    const OnboardingGate& gate() const { return m_gate; }
    const std::optional<ServiceFrame>& service() const { return m_service; }

    // Builds a model as the delegate does: the store, the step, an answer on record from the latest frame, the
    // service not asked, the latest service frame, nothing tried, no hint.
    std::unique_ptr<OnboardingModel> make(OnboardingModel::Step step);

private:
    QPointer<AccountsStore> m_store;
    Hooks m_hooks;
    OnboardingWindow m_welcome;
    std::optional<OnboardingFrame> m_onboarding;
    OnboardingGate m_gate;
    std::optional<ServiceFrame> m_service;
};

} // namespace ombrix
