#pragma once

#include "foundation/RecordCodec.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace ombrix {

// An agent kind whose resting conversations the service failed to read.
struct AccountsSessionFailure {
    QString kind;
    QString error;
    OMBRIX_RECORD(AccountsSessionFailure, kind, error)
};

// Where a resting conversation went: the computer it is on now.
struct AccountSessionAway {
    QString machine;
    double since = 0;
    bool pending = false; // a move of the conversation is still under way
    std::optional<QString> back;
    OMBRIX_RECORD(AccountSessionAway, machine, since, pending, back)
};

// One conversation that rests on this computer and can be resumed, copied or brought back.
struct AccountAsleepSessionView {
    QString kind;
    QString sid;
    std::optional<QString> cwd;
    std::optional<QString> title;
    double lastActivityAt = 0;
    std::optional<QString> resume; // the command line that resumes it in a terminal
    std::optional<AccountSessionAway> away;
    OMBRIX_RECORD(AccountAsleepSessionView, kind, sid, cwd, title, lastActivityAt, resume, away)

    // The conversation's name wherever it is shown or handed on: its title, else its identifier.
    QString displayTitle() const { return title.value_or(sid); }
};

// The resting conversations of one account.
struct AccountAsleepView {
    qint64 count = 0; // as the service counts them, which may differ from sessions.size()
    std::optional<double> last;
    QList<AccountAsleepSessionView> sessions;
    QList<QString> sharedWith;
    OMBRIX_RECORD(AccountAsleepView, count, last, sessions, sharedWith)
};

// The reply of the resting-sessions request, keyed by account id.
struct AccountsSessionsView {
    double at = 0;
    qint64 folders = 0;
    QMap<QString, AccountAsleepView> byAccount;
    QList<AccountsSessionFailure> failures;
    OMBRIX_RECORD(AccountsSessionsView, at, folders, byAccount, failures)
};

} // namespace ombrix
