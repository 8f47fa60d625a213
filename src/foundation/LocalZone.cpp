#include "foundation/LocalZone.h"

#include "foundation/NumberConversion.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

namespace ombrix {

namespace {

struct Zone {
    std::mutex mutex;
    bool read = false;
    // TZ as it was when the zone was last read; none when it was not set.
    std::optional<std::string> tz;
    quint64 generation = 0;
    std::atomic<bool> stale{false};
};

Zone& zone() {
    static Zone shared;
    return shared;
}

// Reads the zone again when TZ or the watched file changed since it was last read; answers the generation.
quint64 fresh() {
    Zone& z = zone();
    const char* tz = std::getenv("TZ");
    const std::lock_guard lock(z.mutex);
    const bool named = tz != nullptr;
    const bool moved = !z.read || named != z.tz.has_value() || (named && *z.tz != tz);
    if (moved || z.stale.exchange(false)) {
        tzset();
        if (z.read)
            ++z.generation;
        z.read = true;
        z.tz = named ? std::optional<std::string>(tz) : std::nullopt;
    }
    return z.generation;
}

} // namespace

QDate LocalZone::dayOf(double moment) {
    moment = heldMoment(moment);
    // Up to 2038 the C library and Qt read every moment the same way; beyond, or before 1970, Qt answers.
    constexpr double kPlainRange = 2147483647000.0;
    if (moment >= 0 && moment < kPlainRange) {
        fresh();
        const auto seconds = std::time_t(qint64(moment) / 1000);
        std::tm parts{};
        if (localtime_r(&seconds, &parts))
            return QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    }
    return dateTimeOfMoment(moment).date();
}

QDateTime LocalZone::instantOf(double moment) {
    return QDateTime::fromMSecsSinceEpoch(qint64(heldMoment(moment)), Qt::UTC);
}

quint64 LocalZone::generation() { return fresh(); }

void LocalZone::changed() { zone().stale = true; }

} // namespace ombrix
