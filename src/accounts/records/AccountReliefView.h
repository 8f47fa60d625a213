#pragma once

#include "accounts/records/AccountsWording.h"
#include "foundation/RecordCodec.h"

namespace ombrix {

// Whether use beyond the limit is allowed.
struct AccountOverageView {
    QString status;
    std::optional<QString> reason;
    bool using_ = false;
    OMBRIX_RECORD(AccountOverageView, status, reason, using_)

    // The fact "Overage": in use whatever the status says, else the status by its known words.
    QString words(const AccountsWording& wording) const;
};

// The spending budget of an account.
struct AccountSpendControlView {
    double remainingPercent = 0;
    std::optional<double> resetsAt;
    OMBRIX_RECORD(AccountSpendControlView, remainingPercent, resetsAt)

    // The share of the budget left, from 0 to 1: a percentage above 100 is a full budget, a negative one none.
    double remainingShare() const;
};

// What can relieve an account at its limit.
struct AccountReliefView {
    bool credits = false;
    std::optional<QString> creditsBalance;
    double resetCredits = 0;
    std::optional<AccountOverageView> overage;
    std::optional<AccountSpendControlView> spendControl;
    OMBRIX_RECORD(AccountReliefView, credits, creditsBalance, resetCredits, overage, spendControl)

    // The fact "Additional credits".
    QString creditsWords(const AccountsWording& wording) const;
};

} // namespace ombrix
