#pragma once

#include "accounts/records/AccountWindowView.h"

namespace ombrix {

// One usage counter of an account with its windows, in the engine's order.
struct AccountCounterView {
    QString id;
    std::optional<QString> label;
    std::optional<QString> plan;
    QList<QString> models;
    std::optional<QString> status;
    std::optional<QString> reached;
    QList<AccountWindowView> windows;
    std::optional<bool> credits;
    OMBRIX_RECORD(AccountCounterView, id, label, plan, models, status, reached, windows, credits)

    // The heading of the counter's windows when a row has two or more counters: the label, else the id, masked.
    QString heading(const AccountsWording& wording) const { return wording.shown(label ? *label : id); }
};

} // namespace ombrix
