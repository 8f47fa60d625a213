#pragma once

#include "accounts/records/RecordCodec.h"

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
};

} // namespace ombrix
