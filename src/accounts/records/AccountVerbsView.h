#pragma once

#include "foundation/RecordCodec.h"

namespace ombrix {

// Which account actions a row offers; each flag only opens or closes entries.
struct AccountVerbsView {
    bool use = false;
    bool login = false;
    bool loginDevice = false;
    bool read = false;
    bool forget = false;
    bool consumeResetCredit = false;
    OMBRIX_RECORD(AccountVerbsView, use, login, loginDevice, read, forget, consumeResetCredit)
};

} // namespace ombrix
