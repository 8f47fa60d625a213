#pragma once

#include <QDate>
#include <QDateTime>
#include <QtGlobal>

namespace ombrix {

// The system's time zone as the C library holds it, read once and read again only when it changes: when TZ names
// another zone than it did, or when /etc/localtime is rewritten or replaced (`changed`, told by the platform's
// `FileWatch` on /etc/localtime). Qt reads the zone afresh on each local-time conversion, which costs more than
// the whole wording of an engine frame; what only needs a moment's calendar day asks here instead.
class LocalZone {
public:
    LocalZone() = delete;

    // The calendar day of a moment (epoch ms, held as `heldMoment` holds it) in the system's zone.
    static QDate dayOf(double moment);
    // The moment (held) in UTC, for what reads only the instant: making it and reading it back ask no zone, where a
    // local date and time has the C library read the zone again each time.
    static QDateTime instantOf(double moment);
    // How many times the zone was seen to change: what was worked out in the zone of another count is stale.
    static quint64 generation();
    // The zone may have changed (what the watch reports): it is read again before the next answer.
    static void changed();
};

} // namespace ombrix
