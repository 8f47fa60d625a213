/*
 * Lists the welcome window's sample shots and draws each one. shots() builds the list in a fixed
 * order, then sets extra flags on entries by index, so the indices 4, 7 and 8 and the range from 5
 * on depend on that order. render() reads the store's page state once, replaces it with stateFor's
 * variant for each shot, builds a model in the shot's step and hands its root view to
 * KitGallery::draw. A scope guard puts the saved state back when render leaves, whether it returns
 * or throws.
 */
#include "tools/ui/OnboardingShots.h"

#include "accounts/records/AccountsPageState.h"
#include "accounts/records/CliWrapperView.h"
#include "accounts/service/AccountsStore.h"
#include "design/OmbTokens.h"
#include "lifecycle/ui/OnboardingView.h"

#include <QDir>
#include <QScopeGuard>

#include <memory>

namespace ombrix {

namespace {

using Step = OnboardingModel::Step;
using Daemon = OnboardingModel::Daemon;

// The page state a shot is drawn with.
std::optional<AccountsPageState> stateFor(const OnboardingShots::Shot& shot,
                                          const std::optional<AccountsPageState>& saved) {
    // Without a saved page state there is nothing to vary; render then leaves the store's state
    // alone.
    if (!saved)
        return std::nullopt;
    AccountsPageState state = *saved;
    // Shots that do not show the page state's own command show the wrapper as "absent" at
    // absentPath.
    if (!shot.ownCommand)
        state.cli = CliWrapperView{QStringLiteral("absent"), OnboardingShots::absentPath};
    if (shot.noAccounts)
        state.view.rows.clear();
    return state;
}

} // namespace

ServiceFrame OnboardingShots::missingService() { return ServiceFrame{false, false, std::nullopt, true}; }

ServiceFrame OnboardingShots::runningService() { return ServiceFrame{true, true, QStringLiteral("on"), false}; }

QList<OnboardingShots::Shot> OnboardingShots::shots() {
    const auto shot = [](const char* name, Step step, Daemon daemon, bool installedService) {
        Shot made;
        made.name = QString::fromLatin1(name);
        made.step = step;
        made.daemon = std::move(daemon);
        made.installedService = installedService;
        return made;
    };
    QList<Shot> all{
        shot("onboarding-hello", Step::hello, Daemon::idle(), false),
        shot("onboarding-ready", Step::ready, Daemon::idle(), false),
        shot("onboarding-ready-starting", Step::ready, Daemon::starting(), false),
        shot("onboarding-ready-failed", Step::ready, Daemon::failed(failure), false),
        shot("onboarding-ready-empty", Step::ready, Daemon::idle(), false),
        shot("onboarding-ready-done", Step::ready, Daemon::started(), true),
        shot("onboarding-try", Step::tryIt, Daemon::idle(), true),
        shot("onboarding-try-hint", Step::tryIt, Daemon::idle(), true),
        shot("onboarding-try-seen", Step::tryIt, Daemon::idle(), true),
    };
    // Index 4 is "onboarding-ready-empty", 7 is "onboarding-try-hint" and 8 is
    // "onboarding-try-seen"; index 5 is "onboarding-ready-done", so it, the three try shots and
    // the two done shots appended below show the own command.
    all[4].noAccounts = true;
    all[7].silent = true;
    all[8].tried = OnboardingFrame::Tried{QStringLiteral("claude"), QStringLiteral("ombrix")};
    // The finale caught at its burst and once it has settled.
    for (const auto& [name, seconds] : {std::pair{"onboarding-done-burst", 0.35}, std::pair{"onboarding-done", 10.0}}) {
        // The two done shots differ only in the moment their model is frozen at: 0.35 s and 10 s.
        Shot done = shot(name, Step::done, Daemon::idle(), true);
        done.frozen = seconds;
        all << done;
    }
    // From the service's success on, the shots show the page state's own terminal command.
    for (qsizetype at = 5; at < all.size(); ++at)
        all[at].ownCommand = true;
    return all;
}

void OnboardingShots::render(AccountsStore& store, const QString& output, bool dark, std::chrono::milliseconds settle) {
    const QString suffix = KitGallery::suffix(dark);
    const std::optional<AccountsPageState> saved = store.state();
    // Whatever happens to the shots, the store is left with the page state it had.
    const auto restore = qScopeGuard([&store, &saved] {
        if (saved)
            store.setState(saved);
    });
    const QDir folder(output);
    for (const Shot& shot : shots()) {
        if (saved)
            store.setState(stateFor(shot, saved));
        // The model borrows the store; its final callback does nothing, so anything the view
        // reports is dropped.
        auto model = std::make_unique<OnboardingModel>(&store, shot.step, false, shot.daemon,
                                                       shot.installedService ? runningService() : missingService(),
                                                       shot.tried, shot.silent, [](const QString&) {});
        // Unset for every shot but the two done shots.
        model->frozen = shot.frozen;
        // The view is given a raw pointer to the model, which is destroyed at the end of this
        // iteration, after draw has returned.
        KitGallery::draw(std::make_unique<OnboardingView>(model.get()), int(OmbTokens::Window::welcomeWidth), dark,
                         folder.filePath(shot.name + suffix), settle);
    }
}

} // namespace ombrix
