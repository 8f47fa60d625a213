#pragma once

#include "accounts/records/AccountBindingView.h"
#include "accounts/records/AccountCounterView.h"
#include "accounts/records/AccountFailureView.h"
#include "accounts/records/AccountIdentityView.h"
#include "accounts/records/AccountModelView.h"
#include "accounts/records/AccountNoticeView.h"
#include "accounts/records/AccountOursView.h"
#include "accounts/records/AccountProviderView.h"
#include "accounts/records/AccountReliefView.h"
#include "accounts/records/AccountSessionView.h"
#include "accounts/records/AccountSpanView.h"
#include "accounts/records/AccountUsageByTranscriptView.h"
#include "accounts/records/AccountVerbsView.h"
#include "accounts/records/AccountWindowView.h"

namespace ombrix {

// One provider account as the accounts service reports it: one row of the glance.
struct AccountView {
    QString id;
    std::optional<QString> duplicateOf;
    QString kind;
    QString label;
    std::optional<QString> name;
    std::optional<QString> under;
    bool ambient = false;
    bool current = false;
    QString standing;
    bool stale = false;
    bool warming = false;
    std::optional<double> ageMs;
    std::optional<double> readAt;
    std::optional<QString> readingFrom;
    std::optional<QString> refusal;
    std::optional<AccountFailureView> failure;
    QList<QString> twins;
    QList<AccountSessionView> working;
    QList<AccountCounterView> counters;
    std::optional<AccountBindingView> binding;
    std::optional<double> nextReset;
    std::optional<AccountIdentityView> identity;
    std::optional<QString> folder;
    bool present = false;
    std::optional<AccountReliefView> relief;
    std::optional<AccountProviderView> provider;
    std::optional<QList<AccountModelView>> models;
    QList<AccountNoticeView> notices;
    QList<QString> sources;
    std::optional<double> readDurationMs;
    QList<QString> noRoute;
    std::optional<AccountOursView> ours;
    QList<AccountSpanView> spans;
    std::optional<double> readCost;
    std::optional<QString> loginCommand;
    AccountVerbsView verbs;
    std::optional<AccountUsageByTranscriptView> usageByTranscript;
    OMBRIX_RECORD(AccountView, id, duplicateOf, kind, label, name, under, ambient, current, standing, stale, warming,
                  ageMs, readAt, readingFrom, refusal, failure, twins, working, counters, binding, nextReset, identity,
                  folder, present, relief, provider, models, notices, sources, readDurationMs, noRoute, ours, spans,
                  readCost, loginCommand, verbs, usageByTranscript)

    // The window that governs the account: the first counter whose id is `binding.counter`, and in it the first
    // window named `binding.window`. Later counters with the same id are not searched. Null without one.
    const AccountWindowView* boundWindow() const;
};

} // namespace ombrix
