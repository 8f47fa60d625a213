#pragma once

#include "accounts/records/RecordCodec.h"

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
};

} // namespace ombrix
