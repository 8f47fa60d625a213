#pragma once

#include "tower/TowerFrame.h"
#include "watch/WaitingFrame.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// The sample situations of the menu-bar preview: five tower frames, each with the waiting report beside it, against
// one moment fixed for the life of the process, so that the light and the dark sheet show the same times.
class NativeTowerBarSamples {
public:
    struct Row {
        TowerFrame frame;
        WaitingFrame waiting;
    };

    // What one row's chip shows.
    struct Chip {
        QString tone;       // the sprite's tone: "waiting" while sessions ask, else the reading's
        QString text;       // the count of asking sessions, else the clock title, else empty
        bool count = false; // the text is a count (drawn in the count's colour)
        bool faded = false; // the reading says nothing any more
        friend bool operator==(const Chip&, const Chip&) = default;
    };

    static constexpr double kSoon = 5'400'000; // row 2 and 5: the wall in 90 minutes
    static constexpr double kBack = 7'200'000; // row 3: back in two hours
    static constexpr double kCalmWall = 108'000'000;
    static constexpr qint32 kDonePid = 4242;

    NativeTowerBarSamples() = delete;

    // The epoch milliseconds of the first call, then the same for the rest of the process.
    static double now();

    // Three waiting sessions at `now`: a permission, a question and a finished one; a pure function of `now`.
    static WaitingFrame calls(double now);
    // The five rows at `now`.
    static QList<Row> rows(double now);

    static Chip chip(const TowerFrame& frame, const WaitingFrame& waiting, double now, const QString& locale);
    // The tower's tooltip at `now`, then the waiting sessions' lines, one a line.
    static QString tooltip(const TowerFrame& frame, const WaitingFrame& waiting, double now, bool french,
                           const QString& locale);
};

} // namespace ombrix
