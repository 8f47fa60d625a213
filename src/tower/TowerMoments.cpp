/*
 * Turns changes of agent kinds' tones between tower frames into moments to tell: a kind going out,
 * coming back from out, or going from calm to soon. Each kind's last known tone is kept between
 * calls; the first fresh frame only records tones and tells nothing. A stale frame is ignored
 * whole and records nothing. A soon moment for a kind is held back while it falls within `quietMs`
 * of the last one told. Results come out first, soon next, back last.
 */
#include "tower/TowerMoments.h"

#include <algorithm>

namespace ombrix {

namespace {

bool isTone(const QString& text, const char* word) { return text == QLatin1String(word); }

// Back and any other tone share rank 0, below soon and out.
int rank(const QString& tone) {
    if (isTone(tone, "out"))
        return 2;
    if (isTone(tone, "soon"))
        return 1;
    return 0;
}

} // namespace

QList<TowerMoment> TowerMoments::next(const TowerFrame& frame, double now) {
    // Written so that an age that compares with nothing (NaN) also counts as stale.
    if (!(now - frame.at <= TowerFrame::freshMs))
        return {};

    QList<TowerMoment> moments;
    for (const auto& agent : frame.agents) {
        if (isTone(agent.tone, "unknown"))
            continue; // not measured: the last known tone stands
        const auto found = m_tones.constFind(agent.kind);
        const std::optional<QString> previous =
            found == m_tones.constEnd() ? std::nullopt : std::optional<QString>(*found);
        // The tone is recorded before any test, so the first frame and unchanged tones still
        // update what the next frame compares with.
        m_tones.insert(agent.kind, agent.tone);
        // No moment for the first fresh frame, for a kind seen for the first time, or for a tone
        // that stayed the same.
        if (!m_started || !previous || *previous == agent.tone)
            continue;

        if (isTone(agent.tone, "out")) {
            moments << TowerMoment{agent.kind, agent.label, QStringLiteral("out"), agent.backAt};
        } else if (isTone(*previous, "out")) {
            moments << TowerMoment{agent.kind, agent.label, QStringLiteral("back"), std::nullopt};
        } else if (isTone(*previous, "calm") && isTone(agent.tone, "soon")) {
            const auto said = m_saidSoon.constFind(agent.kind);
            if (said != m_saidSoon.constEnd() && now - *said < quietMs)
                continue;
            // The time is noted only when the moment is told, so a held-back one does not extend
            // the quiet.
            m_saidSoon.insert(agent.kind, now);
            moments << TowerMoment{agent.kind, agent.label, QStringLiteral("soon"), agent.wallAt};
        }
    }
    // Set after the first fresh frame even when it has no agents.
    m_started = true;

    // The sort is stable, so kinds of the same rank keep the frame's order.
    std::stable_sort(moments.begin(), moments.end(),
                     [](const TowerMoment& a, const TowerMoment& b) { return rank(a.tone) > rank(b.tone); });
    return moments;
}

} // namespace ombrix
