/*
 * Tells which waiting sessions ask for the user: permission, question and error do; done, notify
 * and any other reason only tell.
 */
#include "watch/WaitingFrame.h"

namespace ombrix {

const WaitingFrame WaitingFrame::none{};

bool WaitingSession::asks() const {
    return reason == QLatin1String("permission") || reason == QLatin1String("question") ||
           reason == QLatin1String("error");
}

// Keeps the frame's order.
QList<WaitingSession> WaitingFrame::asking() const {
    QList<WaitingSession> result;
    for (const auto& session : sessions)
        if (session.asks())
            result << session;
    return result;
}

} // namespace ombrix
