#pragma once

#include "foundation/RecordCodec.h"

namespace ombrix {

// One terminal application in which the engine can open a command.
struct AccountsTerminalView {
    QString id;
    QString name;
    OMBRIX_RECORD(AccountsTerminalView, id, name)
};

} // namespace ombrix
