#pragma once

#include "foundation/RecordCodec.h"

#include <QString>

namespace ombrix {

// The outcome of an action that changes nothing in the page state.
struct AccountsNoticeReply {
    bool ok = false;
    QString notice; // shown as an error notice when `ok` is false
    OMBRIX_RECORD(AccountsNoticeReply, ok, notice)
};

} // namespace ombrix
