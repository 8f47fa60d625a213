#pragma once

#include "tower/TowerFrame.h"
#include "tower/TowerMoment.h"

#include <QHash>
#include <QList>
#include <QString>

namespace ombrix {

// Remembers each agent kind's last tone across tower frames and turns every new frame into the moments worth
// telling: a kind runs out, comes back, or gets near its wall. Lives as long as the application; an engine restart
// does not reset it.
class TowerMoments {
public:
    // The least time between two "soon" moments of one kind.
    static constexpr double quietMs = 7'200'000;

    // The moments of a frame received at `now` (epoch ms), every "out" first, then "soon", then "back", frame order
    // kept among equals. A stale frame changes nothing; the first fresh frame only records.
    QList<TowerMoment> next(const TowerFrame& frame, double now);

private:
    QHash<QString, QString> m_tones; // "unknown" is never recorded
    QHash<QString, double> m_saidSoon;
    bool m_started = false;
};

} // namespace ombrix
