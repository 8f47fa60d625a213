#pragma once

#include "accounts/records/SessionRef.h"
#include "foundation/RecordCodec.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// The repository of a working tree that travels with a conversation.
struct WorkspaceRepository {
    std::optional<QString> remote;
    QString root;
    OMBRIX_RECORD(WorkspaceRepository, remote, root)
};

// The working tree that travels with a conversation.
struct WorkspaceSummary {
    WorkspaceRepository repo;
    std::optional<QString> branch;
    QString base;
    QString relative;
    qint64 changed = 0;
    double bytes = 0;
    QList<QString> leaves;
    OMBRIX_RECORD(WorkspaceSummary, repo, branch, base, relative, changed, bytes, leaves)
};

// What goes along with a moved conversation.
struct MoveCarries {
    std::optional<double> transcriptBytes;
    std::optional<qint64> files;
    QList<QString> companions;
    std::optional<WorkspaceSummary> workspace;
    OMBRIX_RECORD(MoveCarries, transcriptBytes, files, companions, workspace)
};

// Where a planned move goes.
struct MoveDestination {
    QString machine;
    QString name;
    std::optional<QString> account;
    bool chosen = false;
    OMBRIX_RECORD(MoveDestination, machine, name, account, chosen)
};

// One objection to a plan.
struct MoveRefusal {
    QString code;
    QString why;
    OMBRIX_RECORD(MoveRefusal, code, why)
};

// One candidate base computer; reaches the user only inside the plan's JSON text.
struct BaseSeen {
    QString name;
    QString machine;
    bool default_ = false;
    bool answered = false;
    std::optional<QString> why;
    std::optional<bool> repo;
    std::optional<bool> cli;
    std::optional<QString> room;
    std::optional<double> load;
    OMBRIX_RECORD(BaseSeen, name, machine, default_, answered, why, repo, cli, room, load)
};

// The choice of base computer for a move; reaches the user only inside the plan's JSON text.
struct BasePlacement {
    QString name;
    QString machine;
    QString rule;
    QString why;
    QList<BaseSeen> bases;
    OMBRIX_RECORD(BasePlacement, name, machine, rule, why, bases)
};

// The plan to take a conversation to another computer or account.
struct MovePlan {
    SessionRef session;
    std::optional<QString> from;
    MoveDestination to;
    QString cli;     // the agent kind that continues the work on the destination
    qint64 mode = 0; // 2 hands the work to a new conversation; any other value moves the conversation itself
    QString why;
    MoveCarries carries;
    std::optional<QString> where;
    QList<QString> leaves;
    QList<MoveRefusal> refusals;
    std::optional<BasePlacement> placement;
    OMBRIX_RECORD(MovePlan, session, from, to, cli, mode, why, carries, where, leaves, refusals, placement)

    static constexpr qint64 kHandOffMode = 2;
    bool isHandOff() const { return mode == kHandOffMode; }
};

// The plan to bring a conversation back to this computer.
struct AccountsMoveBack {
    QString from;
    std::optional<QString> account;
    std::optional<bool> live;
    OMBRIX_RECORD(AccountsMoveBack, from, account, live)
};

// The reply of the move-plan request: a refusal, a plan forward, or a plan to bring the conversation back.
struct AccountsMovePlanView {
    bool ok = false;
    std::optional<MovePlan> plan;
    std::optional<AccountsMoveBack> back;
    std::optional<QString> why;
    std::optional<QString> code;
    OMBRIX_RECORD(AccountsMovePlanView, ok, plan, back, why, code)

    // The whole reply as indented JSON with every object's keys in ascending order and slashes left bare, so that
    // paths read as paths; absent when it cannot be written.
    std::optional<QString> prettifiedJSON() const;
};

} // namespace ombrix
