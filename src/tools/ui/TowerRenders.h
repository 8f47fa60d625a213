#pragma once

#include "accounts/records/AccountsPageState.h"
#include "tower/TowerFrame.h"
#include "watch/AgentsFrame.h"
#include "watch/ServiceFrame.h"
#include "watch/WaitingFrame.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace ombrix {

class AccountsStore;

// The screenshot tool's pictures of the tower: its menu in sample situations (calm, a session waiting, the
// keep-alive service off, a busy machine, every account of a kind at its limit) and the activity window, each built
// from the real menu and views over the tool's accounts store and drawn by the screenshot render procedure.
class TowerRenders {
public:
    TowerRenders() = delete;

    // What the machine file holds: the agents report and the waiting sessions of a busy machine.
    using Machine = std::pair<AgentsFrame, WaitingFrame>;
    // Page states by name, as the variants file lists them.
    using Variants = QList<std::pair<QString, AccountsPageState>>;

    // The render procedure: draws a view to a PNG file at a width and starting height, in an appearance; throws
    // NativeFlowError. The tool's own by default.
    using Draw =
        std::function<void(std::unique_ptr<QWidget> view, double height, bool dark, const QString& file, double width)>;

    // The sample situations, relative to `now` (epoch ms).
    enum class Tone { calm, soon, wall };
    static TowerFrame tower(Tone tone, double now, double back = 0);
    static WaitingFrame waiting(double now, const AccountsStore& store);
    static ServiceFrame serviceOff();
    // When the accounts of kind "claude" of a page come back: the earliest return after `now`, else two hours on.
    static double back(const AccountsStore& store, double now);

    // Writes the tower's pictures into `output`, each named after its render with `suffix`, in order, and prints
    // one line per menu. The store's page state and the menu's version are given back as they were, also when a
    // drawing fails; the first failure is thrown on.
    static void render(AccountsStore& store, const Variants& variants, const std::optional<AgentsFrame>& agents,
                       const std::optional<Machine>& machine, bool dark, const QString& suffix, const QString& output,
                       const Draw& draw = {});
};

} // namespace ombrix
