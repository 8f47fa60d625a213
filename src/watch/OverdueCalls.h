#pragma once

#include "watch/WaitingFrame.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// The queue of sessions that the engine reported overdue and that the user has not dealt with. The reminder shows
// the last one; sessions are identified by their `id`.
class OverdueCalls {
public:
    // The session the reminder shows: the last pending one.
    std::optional<WaitingSession> shown() const;
    const QList<WaitingSession>& pending() const { return m_pending; }

    // Puts the sessions of an overdue frame at the end of the queue, the first of them last, so that it is shown.
    void drop(const QList<WaitingSession>& sessions);
    // Keeps only the pending sessions that still wait, each replaced by the frame's fresher copy; answers whether
    // the shown session changed.
    bool keep(const WaitingFrame& frame);
    // The user opened this session: it leaves the queue.
    void opened(const QString& id);

private:
    std::optional<QString> shownId() const;

    QList<WaitingSession> m_pending;
};

} // namespace ombrix
