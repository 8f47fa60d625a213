/*
 * Ties the welcome window to the store, the engine's frames and the desktop's appearance. It keeps
 * the latest onboarding and service frames and forwards each one to the open model. It also lets
 * the gate open the welcome from an onboarding frame. Each model's callbacks reach the hooks
 * through a guarded host pointer, so they do nothing once the host is gone.
 */
#include "lifecycle/ui/OnboardingHost.h"

#include "accounts/service/AccountsStore.h"
#include "platform/DesktopAppearance.h"

namespace ombrix {

OnboardingHost::OnboardingHost(AccountsStore* store, Hooks hooks, QObject* parent)
    : QObject(parent), m_store(store), m_hooks(std::move(hooks)) {
    // The page state's sound switch mutes the welcome's chimes too.
    const QPointer<AccountsStore> guarded(store);
    // The wrapped player sounds only when one was given and there is no store, no page state, or a
    // state with sounds on.
    m_hooks.play = [guarded, player = std::move(m_hooks.play)](Chime::Sound sound) {
        if (player && (!guarded || !guarded->state() || guarded->state()->soundsOn()))
            player(sound);
    };
    if (store) {
        const QPointer<OnboardingHost> self(this);
        store->setShowWelcome([self] {
            if (self)
                self->openWelcome(OnboardingModel::Step::hello);
        });
    }
}

OnboardingHost::~OnboardingHost() = default;

std::unique_ptr<OnboardingModel> OnboardingHost::make(OnboardingModel::Step step) {
    const QPointer<OnboardingHost> self(this);
    // An answer counts as recorded only when a frame has arrived and carries one.
    auto model = std::make_unique<OnboardingModel>(m_store, step, m_onboarding && m_onboarding->answer.has_value(),
                                                   OnboardingModel::Daemon::idle(), m_service, std::nullopt, false,
                                                   [self](const QString& line) {
                                                       if (self && self->m_hooks.send)
                                                           self->m_hooks.send(line);
                                                   });
    model->open = [self](const AccountsRoute& route) {
        if (self && self->m_hooks.show)
            self->m_hooks.show(route);
    };
    model->play = [self](Chime::Sound sound) {
        if (self && self->m_hooks.play)
            self->m_hooks.play(sound);
    };
    return model;
}

void OnboardingHost::openWelcome(OnboardingModel::Step step) {
    if (m_hooks.closePopover)
        m_hooks.closePopover();
    // The window gets a factory, not a model, so make reads the frames as they stand when the
    // window calls it.
    m_welcome.show(step, [this, step] { return make(step); });
}

void OnboardingHost::onOnboarding(const OnboardingFrame& frame) {
    // Stored first, so a model built after this frame starts from it.
    m_onboarding = frame;
    if (OnboardingModel* model = m_welcome.model())
        model->see(frame);
    if (m_gate.opens(frame))
        openWelcome(OnboardingModel::Step::hello);
}

void OnboardingHost::onService(const ServiceFrame& frame) {
    m_service = frame;
    if (OnboardingModel* model = m_welcome.model())
        model->setService(frame);
}

void OnboardingHost::follow(DesktopAppearance* appearance) {
    if (!appearance)
        return;
    const QPointer<DesktopAppearance> guarded(appearance);
    const auto apply = [this, guarded] {
        if (guarded)
            m_welcome.setEnvironment(guarded->scheme(), guarded->reducedMotion());
    };
    connect(appearance, &DesktopAppearance::changed, this, apply);
    // Applied once now, so the window matches the current appearance before any change signal.
    apply();
}

} // namespace ombrix
