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

    // A reading counts as old once this long has passed since its `at`.
    static constexpr double kOldReadingMs = 1'800'000;
    // Old from exactly 30 minutes after `at`.
    static bool isOld(double at, double now) { return now - at >= kOldReadingMs; }
    // Recent enough for forecasts and gains: not in the future and younger than 30 minutes.
    static bool isRecent(double at, double now) { return now - at >= 0 && now - at < kOldReadingMs; }

    // The footer's "Older reading": the service judges it old, or 30 minutes have passed.
    bool olderReading(double now) const { return title.stale || isOld(at, now); }

    // The rows the screens list: those that are not another connection to an account already listed, in order.
    QList<AccountView> primaryRows() const;
    // The distinct kinds of the primary rows, in order of first appearance.
    QList<QString> kinds() const;
    // The primary rows of one kind: in the order of the kind's offer when there is one (the first primary row for
    // each of its ids), otherwise all of them in the glance's order.
    QList<AccountView> rowsFor(const QString& kind) const;
    // The first row with this id, duplicates included; null when none.
    const AccountView* account(const QString& id) const;
    // Other rows that connect to the same provider account as `row`: those that name it as their primary and those
    // that its `twins` name, from all rows of the glance, in the glance's order.
    QList<AccountView> connections(const AccountView& row) const;

    // The sessions drawing on a kind's quota; none when the map or the kind is missing.
    QList<AccountDemandSessionView> demandFor(const QString& kind) const;
    // The service's advice for a kind, or null.
    const AgentAdvice* adviceFor(const QString& kind) const;
    // The kind's usage by transcript, or null.
    const AccountUsageByTranscriptView* usageFor(const QString& kind) const;
    // The kind's availability, or null when the kind has no reading.
    const AccountAgentOffer* offerFor(const QString& kind) const;
    // When the kind reaches its next limit at the current pace: only for a recent reading and a finite moment
    // later than now.
    std::optional<double> forecast(const QString& kind, double now) const;

    // What reading every account would cost: the read costs of all rows (duplicates included) that can be read.
    double readCost() const;
    // The manual refresh of all accounts asks first when that sum is above 0.
    bool refreshCostsQuota() const { return readCost() > 0; }
    // The accounts window's refresh asks first when a listed row costs quota to read.
    bool listedRowsCostQuota() const;
};

} // namespace ombrix
