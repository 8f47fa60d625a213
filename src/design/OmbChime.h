#pragma once

#include <QList>

namespace ombrix {

// The recipe of one synthesized sound.
struct OmbChime {
    QList<int> steps; // semitones above or below the root pitch, in playing order
    double gap;       // seconds from one note's start to the next; also the length of every note but the last
    double ring;      // length of the last note, seconds
    double peak;      // the largest magnitude of the finished sound, 0 to 1

    OmbChime(QList<int> steps, double gap, double ring, double peak)
        : steps(std::move(steps)), gap(gap), ring(ring), peak(peak) {}

    friend bool operator==(const OmbChime&, const OmbChime&) = default;
};

} // namespace ombrix
