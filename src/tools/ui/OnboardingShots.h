#pragma once

#include "lifecycle/OnboardingModel.h"
#include "tools/ui/KitGallery.h"
#include "watch/ServiceFrame.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace ombrix {

class AccountsStore;

// Pictures of the welcome window in eleven states, each drawn by the window's own root view around a model that is
// built in that state and never entered.
class OnboardingShots {
public:
    OnboardingShots() = delete;

    static inline const QString failure = QStringLiteral("Bootstrap failed: 5: Input/output error");

    // One shot: its file name before the suffix and the state of its model.
    struct Shot {
        QString name;
        OnboardingModel::Step step = OnboardingModel::Step::hello;
        OnboardingModel::Daemon daemon = OnboardingModel::Daemon::idle();
        bool installedService = false; // the running service (S2) instead of the missing one (S1)
        std::optional<OnboardingFrame::Tried> tried;
        bool silent = false;
        std::optional<double> frozen;
        bool noAccounts = false; // the page state's account rows are emptied for this shot
        bool ownCommand = false; // the page state's own terminal command, not the missing one
    };
    static QList<Shot> shots();

    // The keep-alive service as neither running nor installed (S1), and as installed and running (S2).
    static ServiceFrame missingService();
    static ServiceFrame runningService();

    // The terminal command the first five shots show as missing.
    static inline const QString absentPath = QStringLiteral("~/.local/bin/ombrix");

    // Draws the eleven shots into `output` as NAME-light.png or NAME-dark.png, at the welcome window's width. The
    // store's page state is borrowed and given back as it was, also when a drawing fails; the first failure stops
    // the shots and is thrown on.
    static void render(AccountsStore& store, const QString& output, bool dark,
                       std::chrono::milliseconds settle = KitGallery::kSettle);
};

} // namespace ombrix
