#pragma once

#include "design/OmbSpring.h"

#include <QList>
#include <QString>

#include <optional>
#include <span>

namespace ombrix::KitFilm {

// One sample of a filmed curve: seconds from the start of the animation and the measured value.
struct Frame {
    double time = 0;
    double value = 0;
    bool operator==(const Frame&) const = default;
};

// One measured curve with the expectations it is judged by, and the one report line that states the judgement.
// Pure numbers: no views, no files, no clock.
class Film {
public:
    struct Report {
        QString line;
        bool ok = false;
    };

    Film(QString name, QList<Frame> frames, QList<double> model, double tolerance, double overshoot = 0,
         int minimum = 12, std::optional<QString> note = std::nullopt, bool rings = false);

    const QString& name() const { return m_name; }
    // In the units of the values: the jitter a step may show and the band within which the curve counts as settled.
    double tolerance() const { return m_tolerance; }

    // The samples in capture order; expected values paired with them by position.
    QList<Frame> frames;
    QList<double> model;
    // The expected amplitude past the end value.
    double overshoot = 0;
    // The fewest moving frames a passing film has.
    int minimum = 12;
    std::optional<QString> note;
    // Judged by the envelope of its turning points instead of by the one-way shape.
    bool rings = false;

    // Everything up to and including the first frame from which the curve stays within the tolerance of its final
    // value; with two frames or more, at least two.
    std::span<const Frame> moving() const;
    Report report() const;

    // The values at which a curve turns back, steps within `tolerance` that do not continue the current direction
    // ignored. The last excursion never counts: nothing turns after it.
    static QList<double> turns(std::span<const double> values, double tolerance);

private:
    Report oneWay(std::span<const Frame> moving, const QString& head) const;
    Report ringing(std::span<const Frame> moving, const QString& head) const;
    // The line's common end: the note, the values shown and the verdict.
    Report ended(QString line, std::span<const Frame> shown, bool ok) const;

    QString m_name;
    double m_tolerance;
};

// The fraction of a unit step that `spring` has still to travel `t` seconds after its release: the closed form the
// kit animates by.
double remaining(const OmbSpring& spring, double t);
// The fraction of a unit step by which an underdamped `spring` passes its target at its first peak; each later
// extreme is smaller by the same factor.
double overshoot(const OmbSpring& spring);

// Numbers as the reports write them, with "." whatever the process locale: fixed with `decimals` places, and the
// shortest text that reads back as the same number.
QString fixed(double value, int decimals);
QString shortest(double value);

} // namespace ombrix::KitFilm
