#pragma once

#include "design/Toast.h"
#include "tower/TowerFrame.h"
#include "tower/TowerMoment.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace ombrix {

// The texts about the agents' state, in French or English: the time phrase of a wall or a return, an agent kind's
// state line, the status item's tooltip, the toast of a tower moment and the toast of an accounts notice. Moments are
// epoch milliseconds; `now` decides which day is today. Main thread only: the formatters are shared.
class TowerWords {
public:
    // "at " and the clock time for a moment later today; otherwise the forecast with its own day.
    static QString when(double at, bool french, const QString& locale,
                        const QDateTime& now = QDateTime::currentDateTime());
    // What the kind's tone means, then how many of its sessions run.
    static QString state(const TowerAgent& agent, bool french, const QString& locale,
                         const QDateTime& now = QDateTime::currentDateTime());
    // The label, then the state.
    static QString line(const TowerAgent& agent, bool french, const QString& locale,
                        const QDateTime& now = QDateTime::currentDateTime());
    // One line per agent kind, and a last one when the frame is old; lines joined with a newline.
    static QString tooltip(const std::optional<TowerFrame>& frame, double now, bool french, const QString& locale);
    // The toast of a moment; `gesture`: a move is suggested for the moment's kind.
    static Toast::Style toast(const TowerMoment& moment, bool gesture, bool french, const QString& locale,
                              const QDateTime& now = QDateTime::currentDateTime());
    // The toast of an accounts notice shown while the popover is closed; the text is shown as given.
    static Toast::Style notice(const QString& text, bool error, bool french, const QString& locale);
};

} // namespace ombrix
