#pragma once

#include "accounts/records/AccountView.h"
#include "accounts/service/AccountsPresentation.h"

#include <QString>

#include <optional>

namespace ombrix {

// What one account row of the accounts window shows, read from the account and the page at `now` (epoch ms).
struct NativeAccountReading {
    // The quota element on the row's trailing side.
    enum class Quota {
        limit,   // the clock: the bound window is used up or the standing says so
        meter,   // the bound window's meter with its percentage
        unknown, // "Unknown": no readable bound window
    };

    QString id;
    QString name;
    bool current = false;
    QString status;
    bool warning = false; // the status caption is drawn orange
    Quota quota = Quota::unknown;
    double used = 0;     // the meter's value, unclamped
    QString percent;     // the used share as a whole percentage
    QString meterLabel;  // "Quota used: " and the percentage
    QString limitLabel;  // the clock's tooltip
    QString unknownText; // "Unknown"
    QString help;        // the reading history shown as the row's tooltip
    bool recent = false; // just signed in: drawn with the highlight

    static NativeAccountReading of(const AccountsPresentation& presentation, const AccountView& account, double now,
                                   const std::optional<QString>& recentAccountID);

    // The reading history: the status caption, then the failure's times and message, then the last good reading,
    // one per line.
    static QString readingHelp(const AccountsPresentation& presentation, const AccountView& account, double now);

    friend bool operator==(const NativeAccountReading&, const NativeAccountReading&) = default;
};

} // namespace ombrix
