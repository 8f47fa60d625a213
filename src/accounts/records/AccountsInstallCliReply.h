#pragma once

#include "accounts/records/AccountsPageState.h"
#include "accounts/records/CliWrapperView.h"
#include "foundation/RecordCodec.h"

#include <QString>

#include <optional>

namespace ombrix {

// The outcome of installing the terminal command.
struct AccountsInstallCliReply {
    bool ok = false;
    CliWrapperView cli;
    QString cliCommand;
    OMBRIX_RECORD(AccountsInstallCliReply, ok, cli, cliCommand)

    // Only an install that succeeded takes the command's state and name into the page, although a failed one
    // carries them too.
    bool applyTo(std::optional<AccountsPageState>& page) const;
};

} // namespace ombrix
