#pragma once

#include "accounts/records/AccountsGlanceView.h"
#include "accounts/records/AccountsPageState.h"
#include "foundation/RecordCodec.h"

#include <QString>

#include <optional>

namespace ombrix {

// The outcome of an action on an account or a session: account verbs, rename, switch and control.
struct AccountsVerbReply {
    bool ok = false;
    QString notice;
    AccountsGlanceView view;
    OMBRIX_RECORD(AccountsVerbReply, ok, notice, view)

    // The glance after the action replaces the held one, whether or not the action succeeded.
    bool applyTo(std::optional<AccountsPageState>& page) const;
};

// The outcome of a manual refresh.
struct AccountsRefreshReply {
    AccountsGlanceView view;
    OMBRIX_RECORD(AccountsRefreshReply, view)

    bool applyTo(std::optional<AccountsPageState>& page) const;
};

} // namespace ombrix
