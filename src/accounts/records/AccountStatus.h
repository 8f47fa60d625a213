#pragma once

#include "accounts/records/AccountsWording.h"

#include <QtGlobal>

namespace ombrix {

// The status caption of an account row, as a reading: which rule applied and what it carries. The first rule that
// applies wins, in the order of the cases.
struct AccountStatus {
    enum class Rule {
        Reading,
        ReadingFailed,
        SignInNeeded,
        AgentNotInstalled,
        CouldNotRead,
        OlderReading,
        Back,         // at the limit with a return time later than now: `backAt`
        ResetUnknown, // at the limit without one
        Sessions,     // `sessions` work on the account
        Available,
        NotMeasured,
    };

    Rule rule = Rule::NotMeasured;
    double backAt = 0;
    qsizetype sessions = 0;

    QString caption(const AccountsWording& wording) const;

    friend bool operator==(const AccountStatus&, const AccountStatus&) = default;
};

// A count with its word: the number, a space, then `singular` for exactly 1, else `plural`.
QString countText(qint64 count, const QString& singular, const QString& plural);

} // namespace ombrix
