#pragma once

#include "foundation/RecordCodec.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// The background service that links computers.
struct AccountsDaemonView {
    bool up = false;
    std::optional<bool> outdated; // false and absent both mean up to date
    OMBRIX_RECORD(AccountsDaemonView, up, outdated)
};

// One computer linked with this one.
struct AccountsComputerView {
    QString name;
    QString machineId; // unique within the list
    bool reaches = false;
    std::optional<bool> reached; // the return connection; absent while not verified
    std::optional<bool> base;
    OMBRIX_RECORD(AccountsComputerView, name, machineId, reaches, reached, base)
};

// The reply of the computers request.
struct AccountsComputersView {
    AccountsDaemonView daemon;
    QList<AccountsComputerView> computers;
    OMBRIX_RECORD(AccountsComputersView, daemon, computers)
};

} // namespace ombrix
