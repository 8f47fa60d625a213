#pragma once

#include "foundation/RecordCodec.h"

namespace ombrix {

// The provider's own token totals for an account.
struct AccountProviderView {
    std::optional<double> lifetimeTokens;
    std::optional<double> todayTokens;
    std::optional<double> peakDailyTokens;
    OMBRIX_RECORD(AccountProviderView, lifetimeTokens, todayTokens, peakDailyTokens)
};

} // namespace ombrix
