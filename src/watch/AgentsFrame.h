#pragma once

#include "foundation/RecordCodec.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// Sizes are bytes and processor use is percent, both as floating-point numbers; times are epoch milliseconds.

// One group of a session's child processes.
struct AgentMeans {
    QString means; // the engine's own name for the group, shown as is
    bool detached = false;
    qint64 processes = 0;
    double bytes = 0;
    double cpu = 0;
    QList<qint64> ports;
    OMBRIX_RECORD(AgentMeans, means, detached, processes, bytes, cpu, ports)
};

// One running agent session.
struct AgentSession {
    qint32 pid = 0;
    QString cli;
    QString label;
    std::optional<QString> name;
    std::optional<QString> account;
    std::optional<QString> state; // "working", "prompt", "waiting"; any other word has no state text
    double bytes = 0;
    double cpu = 0;
    qint64 processes = 0;
    QList<AgentMeans> means;
    std::optional<qint32> under; // present when the session runs nested under another one
    OMBRIX_RECORD(AgentSession, pid, cli, label, name, account, state, bytes, cpu, processes, means, under)
};

// One project (a working folder) with its running sessions.
struct AgentProject {
    std::optional<QString> cwd;
    std::optional<QString> name;
    double bytes = 0;
    double cpu = 0;
    QList<AgentSession> sessions;
    OMBRIX_RECORD(AgentProject, cwd, name, bytes, cpu, sessions)
};

// The result of the last clean-up of leftovers (`AgentsFrame::Goodbye`). Outside the frame, which holds it as an
// optional: clang takes a nested record with member initialisers as not default-constructible until the record
// around it is complete.
struct AgentsGoodbye {
    struct Refused {
        QString means;
        QString reason; // "changed", "gone", "survived", "kept", "live-session", "session-tool" or another word
        OMBRIX_RECORD(Refused, means, reason)
    };

    double at = 0;
    qint64 stopped = 0;
    double bytes = 0;
    QList<Refused> refused; // empty when every process stopped
    OMBRIX_RECORD(AgentsGoodbye, at, stopped, bytes, refused)
};

// The engine's report of the agent sessions that run on this computer.
struct AgentsFrame {
    struct Total {
        qint64 sessions = 0;
        double bytes = 0;
        double cpu = 0;
        OMBRIX_RECORD(Total, sessions, bytes, cpu)
    };

    // What ended sessions left running.
    struct Leftovers {
        struct Item {
            QString means;
            qint64 processes = 0;
            double bytes = 0;
            double cpu = 0;
            QList<qint64> ports;
            std::optional<QString> session;
            OMBRIX_RECORD(Item, means, processes, bytes, cpu, ports, session)
        };
        // Leftovers that the clean-up never stops.
        struct Kept {
            qint64 processes = 0;
            double bytes = 0;
            OMBRIX_RECORD(Kept, processes, bytes)
        };

        qint64 processes = 0;
        double bytes = 0;
        double cpu = 0;
        QList<Item> items;
        Kept kept;
        OMBRIX_RECORD(Leftovers, processes, bytes, cpu, items, kept)
    };

    // The result of the last clean-up of leftovers.
    using Goodbye = AgentsGoodbye;

    // A reading older than this is shown as an older one.
    static constexpr double freshMs = 300'000;

    double at = 0;
    bool read = false; // false: the engine could not read this computer's processes
    QString memory;
    double machineBytes = 0;
    Total total;
    QList<AgentProject> projects;
    Leftovers leftovers;
    std::optional<Goodbye> goodbye;
    OMBRIX_RECORD(AgentsFrame, at, read, memory, machineBytes, total, projects, leftovers, goodbye)
};

} // namespace ombrix
