#pragma once

#include "foundation/RecordCodec.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// One usage window of an account on a linked computer. Carried unchanged; the unit of `used` is the engine's.
struct MachineAccountWindowLeft {
    double used = 0;
    std::optional<double> resetsAt;
    OMBRIX_RECORD(MachineAccountWindowLeft, used, resetsAt)
};

// What is left on an account of a linked computer.
struct MachineAccountLeft {
    double at = 0;
    std::optional<MachineAccountWindowLeft> fiveHour;
    std::optional<MachineAccountWindowLeft> week;
    OMBRIX_RECORD(MachineAccountLeft, at, fiveHour, week)
};

// The account a fleet session uses.
struct AccountsFleetSessionAccount {
    QString cli;
    QString id;
    std::optional<QString> name;
    std::optional<MachineAccountLeft> left;
    OMBRIX_RECORD(AccountsFleetSessionAccount, cli, id, name, left)
};

// One computer of the fleet, this one included.
struct AccountsFleetMachineView {
    enum class Status { Online, Offline, Cached, Refused, Unreadable, Other };

    QString name; // the key that sessions name in their `machine`
    QString status;
    std::optional<double> seenAt;
    std::optional<bool> base;
    std::optional<QString> detail;
    std::optional<bool> here; // false and absent read alike
    OMBRIX_RECORD(AccountsFleetMachineView, name, status, seenAt, base, detail, here)

    // Words are compared exactly; an unknown word reads as Other.
    Status statusWord() const;
    // Only an online computer offers actions on its sessions.
    bool isOnline() const { return statusWord() == Status::Online; }
    bool isHere() const { return here.value_or(false); }
};

// One session on one computer of the fleet.
struct AccountsFleetSessionView {
    enum class State { Open, Detached, Running, App, Stopped, Other };

    QString machine; // the `name` of the computer that runs it
    std::optional<bool> here;
    QString kind;
    QString sid;
    std::optional<QString> title;
    std::optional<QString> where;
    double lastActivityAt = 0;
    QString state;
    QString target; // opaque; passed back unchanged to open or close the session
    std::optional<AccountsFleetSessionAccount> account;
    OMBRIX_RECORD(AccountsFleetSessionView, machine, here, kind, sid, title, where, lastActivityAt, state, target,
                  account)

    // Words are compared exactly; an unknown word reads as Other.
    State stateWord() const;
    bool isHere() const { return here.value_or(false); }
    QString displayTitle() const { return title.value_or(sid); }
};

// The reply of the fleet request: every linked computer and the sessions of all of them.
struct AccountsFleetView {
    QList<AccountsFleetMachineView> machines;
    QList<AccountsFleetSessionView> sessions;
    bool pulled = false;
    OMBRIX_RECORD(AccountsFleetView, machines, sessions, pulled)

    // The sessions shown under one computer, in the order received; a session whose `machine` names no
    // computer of the reply belongs to none.
    QList<AccountsFleetSessionView> sessionsOn(const QString& machineName) const;
};

} // namespace ombrix
