#pragma once

#include "accounts/records/AccountView.h"
#include "accounts/service/AccountsPresentation.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// What the page of one account shows, read from the account and the page state at `now` (epoch ms): the header,
// the status line, the quota cards, the main action and the sessions working on the account.
struct NativeAccountPageReading {
    // One quota window of a counter.
    struct Quota {
        QString name;
        bool known = false;              // `used` is a finite number: percentage and meter, else "Unknown"
        double used = 0;                 // the meter's raw value
        bool full = false;               // the meter is drawn orange
        QString percent;                 // not clamped: 1.2 reads 120 %
        QString usedWord;                // "used"
        QString unknownText;             // "Unknown"
        QString meterLabel;              // the window's name, ": ", the percentage and " used"
        std::optional<QString> resetsAt; // the reset moment, written out
        QString resetHelp;               // "Quota resets: " and the moment
        friend bool operator==(const Quota&, const Quota&) = default;
    };
    struct Counter {
        QString id;
        std::optional<QString> heading; // only from two counters on
        QList<Quota> windows;
        friend bool operator==(const Counter&, const Counter&) = default;
    };
    enum class Primary { none, signIn, use };
    struct Session {
        QString title;
        bool priority = false; // working in the priority project
        QString running;       // "Running"
        QString ownerHelp;
        bool resumable = false; // offers "Resume on…"
        QString sid;
        friend bool operator==(const Session&, const Session&) = default;
    };

    QString name;
    std::optional<QString> caption;
    bool statusShown = false;
    QString status;
    bool statusWarning = false;
    QString statusHelp;
    bool quotaShown = false;
    QString noQuota; // shown instead of the cards when no counter is measured
    QList<Counter> counters;
    Primary primary = Primary::none;
    QString primaryTitle;
    QString primaryHelp;
    QString sessionsTitle;
    QString sessionsDetail;
    QList<Session> sessions;
    QString resumeTitle; // "Resume on…"
    QString detailsTitle;

    static NativeAccountPageReading of(const AccountsPresentation& presentation,
                                       const std::optional<AccountsPageState>& state, const AccountView& account,
                                       double now);
    // The quota block of one window.
    static Quota quota(const AccountsPresentation& presentation, const AccountWindowView& window, double now);

    friend bool operator==(const NativeAccountPageReading&, const NativeAccountPageReading&) = default;
};

} // namespace ombrix
