/*
 * Applies an install reply to the page, returning false at once for a failed install, else what
 * the page update returns.
 */
#include "accounts/records/AccountsInstallCliReply.h"

namespace ombrix {

bool AccountsInstallCliReply::applyTo(std::optional<AccountsPageState>& page) const {
    if (!ok)
        return false;
    return AccountsPageState::setInstalledCli(page, cli, cliCommand);
}

} // namespace ombrix
