#pragma once

#include "accounts/records/AccountsWording.h"
#include "foundation/RecordCodec.h"

namespace ombrix {

// A control verb issued for a working session and not yet settled; only its presence is read.
struct AccountSessionControlView {
    QString verb;
    bool taken = false;
    OMBRIX_RECORD(AccountSessionControlView, verb, taken)
};

// A move ordered for a working session and not yet settled; only its presence is read.
struct AccountSessionOrderView {
    QString to;
    bool taken = false;
    OMBRIX_RECORD(AccountSessionOrderView, to, taken)
};

// One session that currently works on an account, as an element of the row's `working`.
struct AccountSessionView {
    QString name;
    double since = 0;
    std::optional<qint64> holder;
    std::optional<QString> owner;
    std::optional<QList<QString>> controls;
    std::optional<AccountSessionControlView> control;
    std::optional<QString> sid;
    std::optional<QString> cwd;
    std::optional<AccountSessionOrderView> order;
    OMBRIX_RECORD(AccountSessionView, name, since, holder, owner, controls, control, sid, cwd, order)

    // Its title on the account page: the working directory's last component, else its name, masked.
    QString title(const AccountsWording& wording) const;
    // The tooltip of its "Running" caption.
    QString ownerLine(const AccountsWording& wording) const;
    bool isPriority(const std::optional<QString>& priorityProject) const {
        return cwd && priorityProject && *cwd == *priorityProject;
    }
    // "Resume on…" is offered only for a conversation started by the terminal command's "run", with its id known,
    // moves enabled, and no control or move still pending.
    bool offersResumeOn(bool movesEnabled) const {
        return sid && movesEnabled && owner == u"run" && !control && !order;
    }
};

} // namespace ombrix
