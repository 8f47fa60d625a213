#pragma once

#include "accounts/service/AccountsStoreRig.h"
#include "lifecycle/OnboardingModel.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

namespace ombrix::test {

// Models over a store rig, with the engine lines and chimes recorded, a hand-set clock and a hand-moved hint timer.
struct OnboardingRig {
    StoreRig rig;
    QStringList lines;
    QList<Chime::Sound> chimes;
    QDateTime now = QDateTime(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC);
    std::shared_ptr<ManualAccountsClock> clock = std::make_shared<ManualAccountsClock>();

    AccountsStore* store() const { return rig.store.get(); }
    // How many requests went to `path`.
    qsizetype asked(const QString& path) const { return rig.paths().count(path); }

    // Attaches a client whose first load answers the fixture page, changed by `edit`.
    void attach(const std::function<void(AccountsPageState&)>& edit = {}) { rig.attachWith(fixturePage(edit)); }

    std::unique_ptr<OnboardingModel> make(OnboardingModel::Step step, bool again = false,
                                          std::optional<ServiceFrame> service = std::nullopt,
                                          OnboardingModel::Daemon daemon = OnboardingModel::Daemon::idle(),
                                          std::optional<OnboardingFrame::Tried> tried = std::nullopt,
                                          bool silent = false) {
        auto model = std::make_unique<OnboardingModel>(
            rig.store.get(), step, again, std::move(daemon), std::move(service), std::move(tried), silent,
            [this](const QString& line) { lines.append(line); }, [this] { return now; }, clock);
        model->play = [this](Chime::Sound sound) { chimes.append(sound); };
        return model;
    }
};

} // namespace ombrix::test
