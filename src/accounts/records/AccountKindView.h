#pragma once

#include "accounts/records/RecordCodec.h"

namespace ombrix {

// One agent kind that the engine handles, as an element of the page state's `kinds`, in the engine's order.
struct AccountKindView {
    QString kind;
    bool designate = false;
    std::optional<QString> why;
    QList<QString> login;
    QString reads;
    bool multipleLimits = false;
    bool measured = false;
    bool providers = false;
    OMBRIX_RECORD(AccountKindView, kind, designate, why, login, reads, multipleLimits, measured, providers)
};

} // namespace ombrix
