/*
 * Holds an ordered queue of overdue sessions whose last entry is the one shown. drop appends a
 * frame's sessions, keep prunes the queue against the current waiting frame, and opened removes
 * one id. Both shown and shownId read the tail, and keep compares the shown id before and after
 * pruning to report a change.
 */
#include "watch/OverdueCalls.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace ombrix {

std::optional<WaitingSession> OverdueCalls::shown() const {
    if (m_pending.isEmpty())
        return std::nullopt;
    return m_pending.last();
}

std::optional<QString> OverdueCalls::shownId() const {
    if (m_pending.isEmpty())
        return std::nullopt;
    return m_pending.last().id;
}

void OverdueCalls::drop(const QList<WaitingSession>& sessions) {
    if (sessions.isEmpty())
        return;
    QSet<QString> ids;
    for (const auto& session : sessions)
        ids.insert(session.id);
    // Earlier copies go first, so an id is never queued twice: dropping [A, B] onto [C, A] leaves
    // [C], then B and A are appended in reverse, giving [C, B, A] with A shown.
    m_pending.removeIf([&](const WaitingSession& pending) { return ids.contains(pending.id); });
    // Re-reported sessions move rather than repeat; the engine's first one ends up on show.
    std::for_each(sessions.crbegin(), sessions.crend(), [&](const WaitingSession& s) { m_pending << s; });
}

bool OverdueCalls::keep(const WaitingFrame& frame) {
    const auto before = shownId();
    // A hash from id to the frame's copy, so each queued session is found in constant time.
    QHash<QString, const WaitingSession*> waiting;
    for (const auto& session : frame.sessions)
        if (!waiting.contains(session.id)) // the first of two sessions that share an id counts
            waiting.insert(session.id, &session);

    QList<WaitingSession> kept;
    // The queue's order is kept, not the frame's, and sessions absent from the frame are dropped.
    for (const auto& pending : m_pending)
        if (const auto found = waiting.constFind(pending.id); found != waiting.constEnd())
            kept << **found;
    m_pending = kept;
    // Also true when the queue goes from non-empty to empty, since the shown id then becomes
    // nothing.
    return shownId() != before;
}

void OverdueCalls::opened(const QString& id) {
    // Removes every entry with this id; an unknown id changes nothing.
    m_pending.removeIf([&](const WaitingSession& pending) { return pending.id == id; });
}

} // namespace ombrix
