#pragma once

#include "foundation/RecordCodec.h"

namespace ombrix {

// Who an account is; `org` and `plan` join the account page's caption.
struct AccountIdentityView {
    std::optional<QString> email;
    std::optional<QString> org;
    std::optional<QString> plan;
    std::optional<QString> provider;
    std::optional<QString> method;
    std::optional<QList<QString>> providers;
    OMBRIX_RECORD(AccountIdentityView, email, org, plan, provider, method, providers)
};

} // namespace ombrix
