#pragma once

#include "accounts/records/AccountsWording.h"
#include "foundation/RecordCodec.h"

#include <algorithm>

namespace ombrix {

// The pace of use in a window.
struct AccountPaceView {
    double perHour = 0;
    std::optional<double> wallAt;
    double since = 0;
    OMBRIX_RECORD(AccountPaceView, perHour, wallAt, since)
};

// One usage window of a counter; a row's bound window is one of them.
struct AccountWindowView {
    QString name;
    double used = 0;
    std::optional<double> resetsAt;
    std::optional<double> durationMinutes;
    std::optional<AccountPaceView> pace;
    OMBRIX_RECORD(AccountWindowView, name, used, resetsAt, durationMinutes, pace)

    // The window's name in the quota list: its length decides when known, else its name; an unknown name is shown
    // as it is, masked.
    QString displayName(const AccountsWording& wording) const;
    // The share left as the tower menu shows it: 1 minus `used`, never below 0.
    double left() const { return std::max(0.0, 1 - used); }
};

} // namespace ombrix
