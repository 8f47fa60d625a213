#pragma once

#include "foundation/RecordCodec.h"

namespace ombrix {

// Turns and tokens measured through Ombrix on an account.
struct AccountOursView {
    double turns = 0;
    double tokens = 0;
    OMBRIX_RECORD(AccountOursView, turns, tokens)
};

} // namespace ombrix
