#pragma once

#include "foundation/RecordCodec.h"

namespace ombrix {

// One model that an account offers.
struct AccountModelView {
    QString id;
    std::optional<QString> label;
    bool default_ = false;
    OMBRIX_RECORD(AccountModelView, id, label, default_)
};

} // namespace ombrix
