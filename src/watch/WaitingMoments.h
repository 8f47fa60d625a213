#pragma once

#include "watch/WaitingFrame.h"

#include <QList>
#include <QSet>
#include <QString>

namespace ombrix {

// Finds, in each waiting frame, the sessions that were not waiting before, so that a new wait is announced once.
// Sessions already waiting when the first known frame arrives are never announced.
class WaitingMoments {
public:
    // The seen set keeps growing while it holds no more than this many ids; past it, the next known frame replaces
    // it with its own ids.
    static constexpr qsizetype kSeenLimit = 2000;

    // The frame's sessions whose ids were not seen before, in frame order. A frame that is not known changes
    // nothing and yields nothing.
    QList<WaitingSession> next(const WaitingFrame& frame);

private:
    QSet<QString> m_seen;
    bool m_started = false;
};

} // namespace ombrix
