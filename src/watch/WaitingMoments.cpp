#include "watch/WaitingMoments.h"

namespace ombrix {

QList<WaitingSession> WaitingMoments::next(const WaitingFrame& frame) {
    if (!frame.known())
        return {};
    QSet<QString> ids;
    for (const auto& session : frame.sessions)
        ids.insert(session.id);

    QList<WaitingSession> started;
    if (m_started) {
        for (const auto& session : frame.sessions)
            if (!m_seen.contains(session.id))
                started << session;
    }

    // An id stays seen after its session stops waiting, so a wait reported again under it is not told twice; the
    // set is only forgotten once it has grown past its limit, which keeps it bounded.
    if (m_seen.size() <= kSeenLimit)
        m_seen.unite(ids);
    else
        m_seen = ids;
    m_started = true;
    return started;
}

} // namespace ombrix
