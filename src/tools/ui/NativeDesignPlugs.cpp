#include "tools/ui/NativeDesignPlugs.h"

namespace ombrix::NativeDesignPlugs {

// These three draw nothing in this build: the tower menu renders, the onboarding shots and the gallery join the
// screenshot run here, each through its own tool's render call.

void towerRenders(AccountsStore&, const QList<std::pair<QString, AccountsPageState>>&,
                  const std::optional<AgentsFrame>&, const std::optional<MachinePair>&, bool, const QString&,
                  const QString&) {}

} // namespace ombrix::NativeDesignPlugs
