#include "accounts/records/AccountsReadyView.h"

namespace ombrix {

AccountsReadyNeed::Need AccountsReadyNeed::needWord() const {
    if (need == QLatin1String("daemon"))
        return Need::Daemon;
    if (need == QLatin1String("git"))
        return Need::Git;
    if (need == QLatin1String("cli"))
        return Need::Cli;
    if (need == QLatin1String("account"))
        return Need::Account;
    if (need == QLatin1String("link"))
        return Need::Link;
    return Need::Other;
}

} // namespace ombrix
