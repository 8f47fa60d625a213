#pragma once

#include "foundation/RecordCodec.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// One agent kind's state for the status item. Tones: "calm", "soon", "out", "unknown", or a word of the engine's
// that is carried unchanged.
struct TowerAgent {
    QString kind;
    QString label;
    QString tone;
    std::optional<double> wallAt; // epoch ms: when headroom is expected to run out
    std::optional<double> backAt; // epoch ms: when an exhausted kind gets headroom back
    qint64 accounts = 0;
    qint64 free = 0;
    qint64 running = 0;
    OMBRIX_RECORD(TowerAgent, kind, label, tone, wallAt, backAt, accounts, free, running)
};

// The engine's report for the status item: one overall tone, an optional clock and one entry per agent kind.
struct TowerFrame {
    // Older than this, a frame no longer describes the present.
    static constexpr double freshMs = 1'800'000;

    struct Reading {
        QString tone;
        std::optional<double> clock;
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    double at = 0;
    QString tone;
    std::optional<QString> focus;
    std::optional<double> clock;
    QList<TowerAgent> agents;
    OMBRIX_RECORD(TowerFrame, at, tone, focus, clock, agents)

    // The tone and clock the status item may show at `now` (epoch ms).
    Reading reading(double now) const;
};

} // namespace ombrix
