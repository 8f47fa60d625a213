#pragma once

#include "accounts/records/AccountsWording.h"
#include "foundation/RecordCodec.h"

namespace ombrix {

// Token totals of a usage window. Token counts are numbers, not integers.
struct AccountUsageTokens {
    double input = 0;
    double output = 0;
    double cacheRead = 0;
    double cacheWrite = 0;
    OMBRIX_RECORD(AccountUsageTokens, input, output, cacheRead, cacheWrite)
};

// The part of a window's tokens that goes to one session, project or model.
struct AccountUsageAttributionEntry {
    QString key;
    double tokens = 0;
    double share = 0;
    OMBRIX_RECORD(AccountUsageAttributionEntry, key, tokens, share)
};

// Usage over one span of time: the last minutes (`recent`) or the observed quota window (`window`).
struct AccountUsageWindowView {
    double since = 0;
    AccountUsageTokens tokens;
    QList<AccountUsageAttributionEntry> bySession;
    QList<AccountUsageAttributionEntry> byProject;
    QList<AccountUsageAttributionEntry> byModel;
    OMBRIX_RECORD(AccountUsageWindowView, since, tokens, bySession, byProject, byModel)
};

// One day's usage.
struct AccountUsageDay {
    QString date;
    double tokens = 0;
    OMBRIX_RECORD(AccountUsageDay, date, tokens)
};

// The activity of one session; carried, never acted on.
struct AccountSessionActivity {
    QString session;
    std::optional<QString> cwd;
    double lastActivityAt = 0;
    double tokensPerMinute5m = 0;
    double tokensPerMinute15m = 0;
    bool running = false;
    std::optional<qint64> pid;
    bool launchedByOmbrix = false;
    std::optional<QString> accountId;
    std::optional<QString> name;
    std::optional<QList<QString>> controls;
    OMBRIX_RECORD(AccountSessionActivity, session, cwd, lastActivityAt, tokensPerMinute5m, tokensPerMinute15m, running,
                  pid, launchedByOmbrix, accountId, name, controls)
};

// The usage measured from session transcripts, for one agent kind or one account.
struct AccountUsageByTranscriptView {
    double at = 0;
    QString attribution;
    QList<QString> accountIds;
    QString coverage;
    AccountUsageWindowView recent;
    std::optional<AccountUsageWindowView> window;
    QList<AccountUsageDay> daily;
    QList<AccountSessionActivity> activity;
    qint64 runningSessions = 0;
    double tokensPerMinute5m = 0;
    double tokensPerMinute15m = 0;
    OMBRIX_RECORD(AccountUsageByTranscriptView, at, attribution, accountIds, coverage, recent, window, daily, activity,
                  runningSessions, tokensPerMinute5m, tokensPerMinute15m)

    // The days the details list: the last seven, oldest first.
    QList<AccountUsageDay> lastDays() const { return daily.size() > 7 ? daily.mid(daily.size() - 7) : daily; }
};

// One line of the measurement details of a usage reading.
struct AccountUsageLine {
    enum class Style {
        Text,  // a plain line
        Title, // the heading of a list of shares
        Share, // one entry of that list: its name, its percentage of min(share, 1) and the raw share for the meter
    };
    Style style = Style::Text;
    QString text;
    QString percent;
    double share = 0;

    friend bool operator==(const AccountUsageLine&, const AccountUsageLine&) = default;
};

// The measurement details, in their order: coverage, attribution, reading moment, the two rates, the projects and
// models of the last 15 minutes, the quota window and the last seven days. Without a reading, one line says so.
QList<AccountUsageLine> usageDetails(const AccountUsageByTranscriptView* usage, const AccountsWording& wording);

} // namespace ombrix
