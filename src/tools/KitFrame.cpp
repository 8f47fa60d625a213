#include "tools/KitFrame.h"

#include <QString>

#include <cmath>

namespace ombrix {

namespace {

// Far more than any sheet needs, and small enough that width × height × 4 bytes stays an int for QImage.
constexpr double kLargestSide = 16384;
constexpr int kAfternoonHour = 16;
constexpr int kAfternoonMinute = 30;

} // namespace

std::optional<KitFrame> KitFrame::of(double width, double fittingHeight) {
    if (!std::isfinite(width) || !std::isfinite(fittingHeight))
        return std::nullopt;
    const double w = std::ceil(width);
    const double h = std::ceil(fittingHeight);
    if (w < 1 || h < 1 || w > kLargestSide || h > kLargestSide)
        return std::nullopt;
    return KitFrame{int(w), int(h)};
}

QString KitFrame::text() const { return QStringLiteral("frame=%1x%2").arg(width).arg(height); }

QDateTime KitClock::at(QDate day, QTime time, const QTimeZone& zone) {
    // Whole minutes forward until the wall clock exists on that day: a skipped hour ends on a minute boundary.
    constexpr int kMinutesInDay = 24 * 60;
    for (int minute = 0; minute < kMinutesInDay; ++minute) {
        const QTime wanted = time.addSecs(60 * minute);
        if (wanted < time)
            break;
        const QDateTime moment(day, wanted, zone);
        if (moment.isValid() && moment.date() == day && moment.time() == wanted)
            return moment;
    }
    return QDateTime(day, time, zone);
}

double KitClock::afternoon(const QDateTime& now) {
    return double(at(now.date(), QTime(kAfternoonHour, kAfternoonMinute), now.timeZone()).toMSecsSinceEpoch());
}

} // namespace ombrix
