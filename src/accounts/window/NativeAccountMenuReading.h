#pragma once

#include "accounts/records/AccountView.h"
#include "accounts/service/AccountsPresentation.h"

#include <QList>
#include <QString>

namespace ombrix {

// The entries the account menu offers for one account, in their order; an entry the account does not allow is left
// out, and "Remove account" comes after a divider.
struct NativeAccountMenuReading {
    enum class Action { refresh, copyCommand, rename, signIn, resetCredit, forget };
    struct Entry {
        Action action;
        QString title;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    QList<Entry> entries;
    QString help; // "Account options"

    // The divider before "Remove account" stands exactly when that entry does.
    bool divider() const { return !entries.isEmpty() && entries.last().action == Action::forget; }

    static NativeAccountMenuReading of(const AccountsPresentation& presentation, const AccountView& account);
};

} // namespace ombrix
