#pragma once

#include "foundation/RecordCodec.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// One prerequisite this computer still lacks.
struct AccountsReadyNeed {
    enum class Need { Daemon, Git, Cli, Account, Link, Other };

    QString need;
    std::optional<QString> kind; // read only for the need "account"
    OMBRIX_RECORD(AccountsReadyNeed, need, kind)

    // Words are compared exactly; an unknown word reads as Other and offers nothing.
    Need needWord() const;
};

// The reply of the readiness request; an empty `missing` means ready.
struct AccountsReadyView {
    QList<AccountsReadyNeed> missing;
    OMBRIX_RECORD(AccountsReadyView, missing)

    bool isReady() const { return missing.isEmpty(); }
};

} // namespace ombrix
