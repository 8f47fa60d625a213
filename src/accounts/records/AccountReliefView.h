#pragma once

#include "accounts/records/RecordCodec.h"

namespace ombrix {

// Whether use beyond the limit is allowed.
struct AccountOverageView {
    QString status;
    std::optional<QString> reason;
    bool using_ = false;
    OMBRIX_RECORD(AccountOverageView, status, reason, using_)
};

// The spending budget of an account.
struct AccountSpendControlView {
    double remainingPercent = 0;
    std::optional<double> resetsAt;
    OMBRIX_RECORD(AccountSpendControlView, remainingPercent, resetsAt)
};

// What can relieve an account at its limit.
struct AccountReliefView {
    bool credits = false;
    std::optional<QString> creditsBalance;
    double resetCredits = 0;
    std::optional<AccountOverageView> overage;
    std::optional<AccountSpendControlView> spendControl;
    OMBRIX_RECORD(AccountReliefView, credits, creditsBalance, resetCredits, overage, spendControl)
};

} // namespace ombrix
