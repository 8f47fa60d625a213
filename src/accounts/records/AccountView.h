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
#include "accounts/records/AccountStatus.h"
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

    // At the limit: the standing says so, or the bound window is used up.
    bool atLimit() const;
    // When an account at its limit comes back: the bound window's `resetsAt`, else `nextReset`.
    std::optional<double> returnTime() const;

    // The status caption's reading at `now` (epoch ms).
    AccountStatus status(double now) const;
    // The caption shows as a warning (orange) while at the limit or while the reading failed or was refused.
    bool statusIsWarning() const;
    // The row's gauge is drawn only for a bound window of a readable, signed-in account not being read right now.
    bool showsGauge() const;
    // The account page hides its quota list when the reading was refused or the engine cannot read limits.
    bool hidesQuotaList() const;
    // The estimated moment the bound window fills at the current pace, while the reading is recent and trusted.
    std::optional<double> paceEstimate(double now) const;

    // The name every screen shows: the masked `name`, or "Local account".
    QString displayName(const AccountsWording& wording) const;
    // The account page's caption: `under`, the identity's `org` and `plan`, masked and trimmed, each kept only when
    // not empty and not a repeat (ignoring case) of the name or of a part already kept, joined with " · ".
    std::optional<QString> caption(const AccountsWording& wording) const;
    // The fact "Models": each model's label, else its id, " (default)" after the default one, joined with ", ".
    QString modelsFact(const AccountsWording& wording) const;
    // The fact "Unavailable measurements".
    QString unavailableMeasurements(const AccountsWording& wording) const;
    // The last word of the copied run command: "ambient" for the ambient account, else the id.
    QString commandTarget() const;
    // The account name a sign-in started from this row carries: empty for the ambient account.
    QString signInName() const;
    // Whether the row offers a sign-in (either sign-in verb).
    bool offersSignIn() const { return verbs.login || verbs.loginDevice; }
    // Whether this row's reading may cost quota: a read cost above 0 on a row that can be read.
    bool readCostsQuota() const { return verbs.read && readCost && *readCost > 0; }
};

// The name shown for an unmeasured value of `noRoute`, or the value itself, masked, when the application does not
// name it.
QString measurementName(const QString& value, const AccountsWording& wording);

} // namespace ombrix
