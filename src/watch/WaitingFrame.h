#pragma once

#include "foundation/RecordCodec.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// One session that waits on the user, as the engine reports it.
struct WaitingSession {
    QString id; // the key of every comparison: seen sessions, pending reminders
    QString session;
    std::optional<QString> kind;
    QString label;
    std::optional<QString> where;
    QString reason; // "permission", "question", "error", "done", "notify" or a word of the engine's
    QString summary;
    std::optional<double> since;
    std::optional<QString> target;
    std::optional<qint32> pid;
    OMBRIX_RECORD(WaitingSession, id, session, kind, label, where, reason, summary, since, target, pid)

    // The session asks for the user, rather than only telling something.
    bool asks() const;
};

// Every session that waits on the user at one moment.
struct WaitingFrame {
    double at = 0;
    bool daemon = false;
    std::optional<bool> registry;
    QList<WaitingSession> sessions;
    std::optional<qint64> alertMinutes;
    OMBRIX_RECORD(WaitingFrame, at, daemon, registry, sessions, alertMinutes)

    // Nothing is known: before the first frame and after the engine died.
    static const WaitingFrame none;

    QList<WaitingSession> asking() const;
    bool known() const { return daemon || registry.value_or(false); }
};

// The sessions that have waited past the user's alert delay.
struct OverdueFrame {
    QList<WaitingSession> sessions;
    OMBRIX_RECORD(OverdueFrame, sessions)
};

} // namespace ombrix
