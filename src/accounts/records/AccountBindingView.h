#pragma once

#include "foundation/RecordCodec.h"

namespace ombrix {

// Which usage window governs an account: the window named `window` in the counter whose id is `counter`.
struct AccountBindingView {
    QString counter;
    QString window;
    OMBRIX_RECORD(AccountBindingView, counter, window)
};

} // namespace ombrix
