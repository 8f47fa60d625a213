#pragma once

#include "accounts/records/AccountsPageState.h"
#include "watch/AgentsFrame.h"
#include "watch/WaitingFrame.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace ombrix {

class AccountsStore;

// The last three renders of each screenshot pass, drawn by the tools that make them: the tower menu, the onboarding
// and the design-kit gallery. Each takes exactly what its tool needs, prints its own lines and throws
// NativeFlowError to stop the run. Each restores what it borrows of the store before it returns.
namespace NativeDesignPlugs {

// The machine sample as the tower renders take it: its agents report and its waiting report.
using MachinePair = std::pair<AgentsFrame, WaitingFrame>;

void towerRenders(AccountsStore& store, const QList<std::pair<QString, AccountsPageState>>& variants,
                  const std::optional<AgentsFrame>& agents, const std::optional<MachinePair>& machine, bool dark,
                  const QString& suffix, const QString& output);

} // namespace NativeDesignPlugs

} // namespace ombrix
