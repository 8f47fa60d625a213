#pragma once

#include "foundation/RecordCodec.h"

#include <QString>

#include <optional>

namespace ombrix {

// The bodies the application posts to the accounts service. Absent optional fields are left out, never null.

// Moves a demand session to another account.
struct AccountsSwitchSessionInput {
    QString kind;
    qint64 holder = 0;
    std::optional<QString> rowId;
    std::optional<QString> name;
    QString to; // the id of the chosen target account
    OMBRIX_RECORD(AccountsSwitchSessionInput, kind, holder, rowId, name, to)
};

// Interrupts or stops a demand session.
struct AccountsControlSessionInput {
    QString kind;
    qint64 holder = 0;
    QString rowId;
    QString name;
    QString verb; // "interrupt" or "stop"
    OMBRIX_RECORD(AccountsControlSessionInput, kind, holder, rowId, name, verb)
};

// Starts signing an account in.
struct AccountsLoginInput {
    QString kind;
    QString name; // empty for an ambient or a new account
    QString how;  // "browser" or "device"
    OMBRIX_RECORD(AccountsLoginInput, kind, name, how)
};

// Asks the engine to open a terminal that signs the account in.
struct AccountsOpenTerminalInput {
    QString kind;
    QString name;
    std::optional<QString> terminal;
    OMBRIX_RECORD(AccountsOpenTerminalInput, kind, name, terminal)
};

// Opens a session of the fleet on this computer.
struct AccountsOpenSessionInput {
    QString target;
    std::optional<QString> terminal;
    OMBRIX_RECORD(AccountsOpenSessionInput, target, terminal)
};

// Asks the engine to install a missing prerequisite.
struct AccountsInstallReadyInput {
    QString what; // "git" or "claude"
    std::optional<QString> terminal;
    OMBRIX_RECORD(AccountsInstallReadyInput, what, terminal)
};

} // namespace ombrix
