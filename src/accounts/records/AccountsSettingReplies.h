#pragma once

#include "accounts/records/AccountsPageState.h"
#include "foundation/RecordCodec.h"

#include <QMap>
#include <QString>

#include <optional>

namespace ombrix {

// The replies of the setting changes. Each carries the setting as the engine now holds it, and writes it into the
// held page state's field of the same name; with no page state held the value is dropped. `applyTo` answers whether
// the page was changed.

struct AccountsPrivacyReply {
    bool emailsHidden = false;
    OMBRIX_RECORD(AccountsPrivacyReply, emailsHidden)
    bool applyTo(std::optional<AccountsPageState>& page) const;
};

struct AccountsSoundsReply {
    bool sounds = false;
    OMBRIX_RECORD(AccountsSoundsReply, sounds)
    bool applyTo(std::optional<AccountsPageState>& page) const;
};

struct AccountsNotifyReply {
    bool notifyOnce = false;
    OMBRIX_RECORD(AccountsNotifyReply, notifyOnce)
    bool applyTo(std::optional<AccountsPageState>& page) const;
};

// An absent kind clears the page's filter.
struct AccountsKindFilterReply {
    std::optional<QString> kindFilter;
    OMBRIX_RECORD(AccountsKindFilterReply, kindFilter)
    bool applyTo(std::optional<AccountsPageState>& page) const;
};

// An absent project clears the page's priority.
struct AccountsPriorityProjectReply {
    std::optional<QString> priorityProject;
    OMBRIX_RECORD(AccountsPriorityProjectReply, priorityProject)
    bool applyTo(std::optional<AccountsPageState>& page) const;
};

// The whole rotation map after the change: kinds it leaves out count as on afterwards, whatever they were.
struct AccountsRotationReply {
    QMap<QString, bool> rotation;
    OMBRIX_RECORD(AccountsRotationReply, rotation)
    bool applyTo(std::optional<AccountsPageState>& page) const;
};

} // namespace ombrix
