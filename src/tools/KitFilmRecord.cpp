/*
 * Judges one filmed animation curve against what it should do and writes the single report line
 * for it. `report` drops the settled tail with `moving`, measures count, duration and longest gap,
 * then hands over to `oneWay` for a curve that should travel once (with at most one overshoot) or
 * to `ringing` for one judged by the shrinking swings that `turns` finds; both finish through
 * `ended`, which adds the note, the values and the verdict. Numbers are written with `to_chars`,
 * so the process locale never changes the decimal point.
 */
#include "tools/KitFilmRecord.h"

#include "design/ToastAnimation.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace ombrix::KitFilm {

namespace {

// The longest gap between two samples that still counts as a smooth film.
constexpr double kLongestGap = 0.1;

// An empty string when `to_chars` failed, as with a buffer too small; otherwise the characters it
// wrote, up to `result.ptr`.
QString chars(const char* first, const std::to_chars_result& result) {
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(first, int(result.ptr - first));
}

// Infinite and NaN values come out as 0 instead of an undefined conversion.
long long truncated(double value) { return std::isfinite(value) ? static_cast<long long>(std::trunc(value)) : 0; }

// Halves go away from zero: a gap of 2.5 ms reads 3.
long long roundedAway(double value) { return std::isfinite(value) ? std::llround(value) : 0; }

// Every shown value with three decimals, joined by single spaces.
QString values(std::span<const Frame> frames) {
    QStringList texts;
    texts.reserve(qsizetype(frames.size()));
    for (const Frame& frame : frames)
        texts << fixed(frame.value, 3);
    return texts.join(u' ');
}

// What every report line opens with: name, frame count, filmed duration and longest gap.
struct Timing {
    qsizetype count = 0;
    long long duration = 0;
    double longestGap = 0;
};

// Reads `front` and `back` unchecked, so it needs at least one frame; `report` calls it only with
// two or more. Times 0 and 0.2345 s give 234 ms, truncated.
Timing timing(std::span<const Frame> moving) {
    Timing timing;
    timing.count = qsizetype(moving.size());
    timing.duration = truncated((moving.back().time - moving.front().time) * 1000);
    for (size_t i = 1; i < moving.size(); ++i) {
        const double gap = moving[i].time - moving[i - 1].time;
        // The first gap seeds the maximum, so a single gap is reported as it is; with one frame
        // the gap stays 0.
        timing.longestGap = i == 1 ? gap : std::max(timing.longestGap, gap);
    }
    return timing;
}

} // namespace

QString fixed(double value, int decimals) {
    // Room for the 309 integer digits of the largest finite double plus the decimals asked for.
    char buffer[400];
    return chars(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals));
}

QString shortest(double value) {
    char buffer[64];
    return chars(buffer, std::to_chars(buffer, buffer + sizeof buffer, value));
}

double remaining(const OmbSpring& spring, double t) { return springRemaining(spring, t); }

double overshoot(const OmbSpring& spring) {
    // For ζ = 0.5: π·0.5 / √0.75 ≈ 1.814, so the first peak passes the target by about 0.163 of
    // the step.
    return std::exp(-std::numbers::pi * spring.zeta / std::sqrt(1 - spring.zeta * spring.zeta));
}

Film::Film(QString name, QList<Frame> frames, QList<double> model, double tolerance, double overshoot, int minimum,
           std::optional<QString> note, bool rings)
    : frames(std::move(frames)),
      model(std::move(model)),
      overshoot(overshoot),
      minimum(minimum),
      note(std::move(note)),
      rings(rings),
      m_name(std::move(name)),
      m_tolerance(tolerance) {}

// Scans back from the end for the last frame farther than the tolerance from the final value and
// keeps everything through the frame after it. Values 0, 0.5, 0.99, 1, 1 with tolerance 0.02:
// frame 1 is the last outside, so three frames remain.
std::span<const Frame> Film::moving() const {
    const std::span<const Frame> all(frames.constData(), size_t(frames.size()));
    if (all.empty())
        return {};
    const double final = all.back().value;
    size_t settled = 1; // every frame within the tolerance: the first two move
    for (size_t k = all.size(); k-- > 0;) {
        if (std::abs(all[k].value - final) > m_tolerance) {
            settled = k + 1;
            break;
        }
    }
    // The cap at `size - 1` keeps the count within the list; a single frame yields that one frame.
    return all.first(std::min(settled, all.size() - 1) + 1);
}

// The anchor follows the last accepted value. A step counts when it exceeds the tolerance or
// continues the current direction, and a reversal records the anchor, the extreme just left. For
// 0, 1, 0.4, 0.7 with tolerance 0.1 the turns are 1 and 0.4.
QList<double> Film::turns(std::span<const double> values, double tolerance) {
    QList<double> turning;
    if (values.size() < 2)
        return turning;
    double anchor = values.front();
    int direction = 0;
    for (size_t i = 1; i < values.size(); ++i) {
        const double x = values[i];
        const double step = x - anchor;
        if (std::abs(step) > tolerance || direction * step > 0) {
            const int now = x > anchor ? 1 : -1;
            if (direction != 0 && now != direction)
                turning << anchor;
            direction = now;
            anchor = x;
        }
    }
    return turning;
}

Film::Report Film::report() const {
    const std::span<const Frame> shown = moving();
    // Fewer than two moving frames gives nothing to measure, and the report fails.
    if (shown.size() < 2)
        return {QStringLiteral("film ") + m_name + QStringLiteral(": not drawn"), false};
    const Timing measured = timing(shown);
    const QString head = QStringLiteral("film %1: %2 frames in %3 ms, longest gap %4 ms, ")
                             .arg(m_name, QString::number(measured.count), QString::number(measured.duration),
                                  QString::number(roundedAway(measured.longestGap * 1000)));
    return rings ? ringing(shown, head) : oneWay(shown, head);
}

Film::Report Film::oneWay(std::span<const Frame> shown, const QString& head) const {
    const Timing measured = timing(shown);
    const double final = frames.constLast().value;
    const double first = shown.front().value;
    const bool rising = first < final;
    // `far` is the frame reaching farthest in the direction of travel; `past` is how far it lies
    // beyond the end value, such as 0.08 for a rise from 0 to 1 that peaks at 1.08.
    size_t far = 0;
    for (size_t k = 1; k < shown.size(); ++k) {
        if (rising ? shown[k].value > shown[far].value : shown[k].value < shown[far].value)
            far = k;
    }
    const double past = std::max(0.0, rising ? shown[far].value - final : final - shown[far].value);
    bool turnsBack = false;
    for (size_t k = 1; k < shown.size(); ++k) {
        const double before = shown[k - 1].value;
        const double now = shown[k].value;
        // Up to the far point the curve moves towards it; after it, back towards the end value.
        const bool towards = k <= far;
        if (rising == towards ? now < before - m_tolerance : now > before + m_tolerance)
            turnsBack = true;
    }
    std::optional<double> offModel;
    // The model is compared with every frame, the settled tail included; entries beyond the
    // shorter list are ignored.
    const qsizetype paired = std::min(frames.size(), model.size());
    for (qsizetype i = 0; i < paired; ++i) {
        const double distance = std::abs(frames.at(i).value - model.at(i));
        offModel = offModel ? std::max(*offModel, distance) : distance;
    }

    // A pass needs enough moving frames, no gap over 0.1 s, an overshoot within the expected one
    // plus the tolerance, and no turn back.
    const bool ok = measured.count >= minimum && measured.longestGap <= kLongestGap &&
                    past <= overshoot + m_tolerance && !turnsBack;
    QString line = head;
    if (turnsBack)
        line += QStringLiteral("turns back");
    else if (past > m_tolerance)
        line += QStringLiteral("one way to the far point, then back");
    else
        line += QStringLiteral("one way");
    if (overshoot > 0)
        line += QStringLiteral(", past the end %1 (spring %2)").arg(fixed(past, 4), fixed(overshoot, 4));
    if (offModel)
        line += QStringLiteral(", off the model %1 at most").arg(fixed(*offModel, 4));
    return ended(std::move(line), shown, ok);
}

Film::Report Film::ended(QString line, std::span<const Frame> shown, bool ok) const {
    if (note)
        line += QStringLiteral(", ") + *note;
    line += QStringLiteral(": ") + values(shown);
    if (!ok)
        line += QStringLiteral(" FAIL");
    return {line, ok};
}

Film::Report Film::ringing(std::span<const Frame> shown, const QString& head) const {
    const Timing measured = timing(shown);
    const double final = frames.constLast().value;
    const double travel = std::abs(final - shown.front().value);
    // Each swing may shrink by the spring's ratio of overshoot to travel; with no travel the ratio
    // is 0, and only the tolerance is allowed.
    const double ratio = travel > 0 ? overshoot / travel : 0;
    QList<double> moved;
    moved.reserve(qsizetype(shown.size()));
    for (const Frame& frame : shown)
        moved << frame.value;
    const QList<double> turning = turns(std::span<const double>(moved.constData(), size_t(moved.size())), m_tolerance);

    bool within = true;
    QStringList swings;
    for (qsizetype k = 0; k < turning.size(); ++k) {
        const double off = std::abs(turning.at(k) - final);
        // Turning point k may lie off the end by travel·ratio^(k+1): travel 1 and overshoot 0.16
        // allow 0.16 at the first turn, then 0.0256.
        const double allowance = travel * std::pow(ratio, double(k + 1));
        if (off > m_tolerance + allowance)
            within = false;
        swings << QStringLiteral("%1 off the end (spring %2)").arg(fixed(off, 4), fixed(allowance, 4));
    }
    const bool ok = within && measured.count >= minimum && measured.longestGap <= kLongestGap;
    QString line = head + QStringLiteral("rings, ") + swings.join(QStringLiteral(", "));
    return ended(std::move(line), shown, ok);
}

} // namespace ombrix::KitFilm
