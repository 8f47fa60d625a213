#pragma once

#include "foundation/RecordCodec.h"

namespace ombrix {

// A notice about an account; only `text` is shown.
struct AccountNoticeView {
    QString kind;
    std::optional<QString> title;
    QString text;
    OMBRIX_RECORD(AccountNoticeView, kind, title, text)
};

} // namespace ombrix
