/*
 * Defines the candy colour lists and the chime recipes that the token header declares. Each
 * function returns a copy of its one stored value, so a caller may change its copy without
 * touching the table.
 */
#include "design/OmbTokens.h"

namespace ombrix::OmbTokens {

namespace Candy {

QList<OmbColor> stops() {
    static const QList<OmbColor> value{{0xB8F36B, 1}, {0x4FD9A0, 1}, {0x3FB8E8, 1}};
    return value;
}

QList<OmbColor> signal() {
    // Copies stops at its own first use, so signal holds the same three colours as stops.
    static const QList<OmbColor> value = stops();
    return value;
}

QList<OmbColor> aube() {
    static const QList<OmbColor> value{{0xFFD25E, 1}, {0xFFA45C, 1}, {0xFF6F61, 1}};
    return value;
}

} // namespace Candy

namespace Sound {

// Function-local statics: made once on first use, safely even when several threads arrive together.
OmbChime done() {
    // With a single note the gap plays no part and only ring counts, so the sound lasts 0.06
    // seconds.
    static const OmbChime value({7}, 0.04, 0.06, 0.1);
    return value;
}

OmbChime refused() {
    static const OmbChime value({-5, -6}, 0.07, 0.09, 0.1);
    return value;
}

OmbChime soon() {
    static const OmbChime value({12, 7}, 0.07, 0.12, 0.12);
    return value;
}

OmbChime out() {
    static const OmbChime value({7, 0, -5}, 0.075, 0.2, 0.11);
    return value;
}

OmbChime back() {
    static const OmbChime value({0, 4, 7, 12}, 0.055, 0.16, 0.14);
    return value;
}

OmbChime ask() {
    static const OmbChime value({7, 12}, 0.06, 0.14, 0.13);
    return value;
}

OmbChime check() {
    static const OmbChime value({4, 12}, 0.04, 0.08, 0.1);
    return value;
}

OmbChime uncheck() {
    static const OmbChime value({12, 4}, 0.04, 0.07, 0.08);
    return value;
}

OmbChime hooray() {
    // Seven notes: the last starts 6 × 0.065 = 0.39 s in and rings 0.45 s, about 0.84 s in all.
    static const OmbChime value({0, 4, 7, 12, 16, 19, 24}, 0.065, 0.45, 0.13);
    return value;
}

} // namespace Sound

} // namespace ombrix::OmbTokens
