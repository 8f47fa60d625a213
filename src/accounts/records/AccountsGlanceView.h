#pragma once

#include "accounts/records/AccountDemandSessionView.h"
#include "accounts/records/AccountUsageByTranscriptView.h"
#include "accounts/records/AccountView.h"
#include "accounts/records/AgentAdvice.h"

namespace ombrix {

// One agent kind in the summary of a reading; carried, never read.
struct AccountTitleHead {
    QString kind;
    QString standing;
    std::optional<double> share;
    OMBRIX_RECORD(AccountTitleHead, kind, standing, share)
};

// The summary of a reading; only `stale` is read.
struct AccountsTitleView {
    QString standing;
    QList<QString> words;
    QList<AccountTitleHead> heads;
    bool stale = false;
    OMBRIX_RECORD(AccountsTitleView, standing, words, heads, stale)
};

// How many of one agent kind's accounts can take work.
struct AccountAgentOffer {
    qint64 total = 0;
    qint64 freeCount = 0;
    qint64 workingCount = 0;
    double remainingShare = 0;
    bool hasMargin = false;
    std::optional<double> resetAt;
    qint64 knownCount = 0;
    QList<QString> accountIds;
    OMBRIX_RECORD(AccountAgentOffer, total, freeCount, workingCount, remainingShare, hasMargin, resetAt, knownCount,
                  accountIds)
};

// One reading of all accounts. Always replaced whole, never field by field.
struct AccountsGlanceView {
    QList<AccountView> rows;
    double at = 0;
    bool probed = false;
    QList<QString> probeKinds;
    AccountsTitleView title;
    QMap<QString, qint64> counts;
    std::optional<QMap<QString, std::optional<double>>> fleetWall;
    std::optional<QMap<QString, std::optional<AgentAdvice>>> adviceByKind;
    std::optional<QMap<QString, QList<AccountDemandSessionView>>> demandByKind;
    std::optional<QMap<QString, AccountAgentOffer>> offerByKind;
    std::optional<QMap<QString, std::optional<AccountUsageByTranscriptView>>> usageByKind;
    OMBRIX_RECORD(AccountsGlanceView, rows, at, probed, probeKinds, title, counts, fleetWall, adviceByKind,
                  demandByKind, offerByKind, usageByKind)
};

} // namespace ombrix
