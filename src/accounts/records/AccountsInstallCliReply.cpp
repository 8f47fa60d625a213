#include "accounts/records/AccountsInstallCliReply.h"

namespace ombrix {

void AccountsInstallCliReply::applyTo(std::optional<AccountsPageState>& page) const {
    if (!ok || !page)
        return;
    page->cli = cli;
    page->cliCommand = cliCommand;
}

} // namespace ombrix
