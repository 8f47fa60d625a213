#pragma once

#include "foundation/RecordCodec.h"

namespace ombrix {

// The engine's last failed reading of an account.
struct AccountFailureView {
    double at = 0;
    double since = 0;
    std::optional<QString> message;
    OMBRIX_RECORD(AccountFailureView, at, since, message)
};

} // namespace ombrix
