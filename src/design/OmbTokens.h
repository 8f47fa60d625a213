#pragma once

#include "design/OmbChime.h"
#include "design/OmbColor.h"
#include "design/OmbPalette.h"
#include "design/OmbSpring.h"

#include <QList>

// The one table of fixed values from which every view takes its look, motion and sounds. Sizes are in points,
// durations in seconds. Tokens that hold lists are made once, on first use, and handed out as copies.
namespace ombrix::OmbTokens {

namespace House {
inline constexpr OmbColor ink{0x1A0B17, 1};
inline constexpr OmbColor night{0x0F0A14, 1};
inline constexpr OmbColor butter{0xFFF1B8, 1};
inline constexpr OmbColor blush{0xFF8FC8, 1};
inline constexpr OmbColor pill{0x141414, 1};
inline constexpr OmbColor pillRim{0xFFFFFF, 0.161};
} // namespace House

namespace Candy {
QList<OmbColor> stops();
QList<OmbColor> signal();
QList<OmbColor> aube();
} // namespace Candy

inline constexpr OmbPalette light{
    .paper = {0xFAF6F1, 1},
    .card = {0xFFFFFF, 1},
    .raised = {0xEFEAE6, 1},
    .text = House::ink,
    .text2 = {0x544850, 1},
    .text3 = {0x6F646A, 1},
    .line = {0x1A0B17, 0.102},
    .glass = {0xFAF6F1, 0.78},
    .accent = {0x31789B, 1},
    .calm = {0x2E8540, 1},
    .soon = {0xB06A00, 1},
    .out = {0xCC4A3F, 1},
    .waiting = {0xB8458F, 1},
};

inline constexpr OmbPalette dark{
    .paper = House::night,
    .card = {0x1A1120, 1},
    .raised = {0x241A2B, 1},
    .text = {0xF8F0F6, 1},
    .text2 = {0xBBB4BB, 1},
    .text3 = {0x9F99A0, 1},
    .line = {0xFFFFFF, 0.102},
    .glass = {0x0F0A14, 0.722},
    .accent = {0x3FB8E8, 1},
    .calm = {0x4FB85A, 1},
    .soon = {0xFFBD3D, 1},
    .out = {0xFF7366, 1},
    .waiting = House::blush,
};

// Sizes of the pixel title font.
namespace PixelSize {
inline constexpr double label = 8;
inline constexpr double title = 16;
inline constexpr double display = 24;
inline constexpr double hero = 32;
// Letter spacing as a fraction of the font size: the kern is the size times this value.
inline constexpr double tracking = -0.125;
} // namespace PixelSize

// Sizes of the system text font.
namespace TextSize {
inline constexpr double hero = 24;
inline constexpr double lead = 20;
inline constexpr double read = 15;
inline constexpr double step = 14;
inline constexpr double control = 13;
inline constexpr double detail = 12;
inline constexpr double note = 11;
} // namespace TextSize

namespace Space {
inline constexpr double s4 = 4;
inline constexpr double s8 = 8;
inline constexpr double s12 = 12;
inline constexpr double s16 = 16;
inline constexpr double s20 = 20;
inline constexpr double s24 = 24;
inline constexpr double s32 = 32;
inline constexpr double s48 = 48;
} // namespace Space

namespace Radius {
inline constexpr double card = 12;
inline constexpr double guide = 18;
inline constexpr double key = 6;
// Not a length: the icon's corner radius as a fraction of its side.
inline constexpr double iconRatio = 0.236;
} // namespace Radius

namespace Window {
inline constexpr double welcomeWidth = 460;
inline constexpr double welcomeHeight = 560;
inline constexpr double welcomeMargin = 36;
inline constexpr double settingsWidth = 480;
inline constexpr double settingsHeight = 640;
} // namespace Window

// The colours of the accounts window that the palettes do not hold: its opaque background, and the platform's
// orange (warnings) and green (a running session), each per appearance; the tint of the "claude" agent kind.
namespace Native {
inline constexpr OmbColor windowLight{0xFBFBFC, 1}; // sRGB 0.985, 0.985, 0.988
inline constexpr OmbColor windowDark{0x1D1F21, 1};  // sRGB 0.115, 0.12, 0.13
inline constexpr OmbColor orangeLight{0xFF9500, 1};
inline constexpr OmbColor orangeDark{0xFF9F0A, 1};
inline constexpr OmbColor greenLight{0x34C759, 1};
inline constexpr OmbColor greenDark{0x30D158, 1};
inline constexpr OmbColor claude{0xB86340, 1}; // sRGB 0.72, 0.39, 0.25
} // namespace Native

namespace Material {
inline constexpr double blur = 30;
inline constexpr double saturate = 1.6;
inline constexpr double halo = 0.35;        // opacity of glows and of the icon's shadow
inline constexpr double pillRim = 0.16;     // not House::pillRim's alpha (0.161): a separate number
inline constexpr double pillRimWidth = 0.5; // line width of the rim around pills, key caps, cards and toasts
} // namespace Material

namespace Motion {
inline constexpr OmbSpring arrival{16, 0.72};
inline constexpr double arrivalFromScale = 0.92;
inline constexpr double arrivalFromY = 12;
inline constexpr double fade = 0.12;
inline constexpr double stagger = 0.022;
inline constexpr double exitDuration = 0.16;
inline constexpr double exitScale = 0.92;
inline constexpr double hover = 0.12;
inline constexpr double pressScale = 0.97;
inline constexpr double pressDuration = 0.08;
inline constexpr double reduced = 0.2; // the plain change that stands in for motion when reduced motion is asked
inline constexpr OmbSpring step{17.952, 0.85};
inline constexpr OmbSpring success{15.708, 0.5};
inline constexpr int frameMs = 16; // the timer of a drawn animation: about sixty frames a second
} // namespace Motion

namespace Sound {
inline constexpr double root = 783.99; // Hz, the pitch of step 0
inline constexpr double duty = 0.25;   // duty cycle of the pulse wave
inline constexpr double rate = 44100;  // samples per second
inline constexpr double harmonicsUpTo = 18000;
inline constexpr double attack = 0.0015;
inline constexpr double release = 0.002;

OmbChime done();
OmbChime refused();
OmbChime soon();
OmbChime out();
OmbChime back();
OmbChime ask();
OmbChime check();
OmbChime uncheck();
OmbChime hooray();
} // namespace Sound

} // namespace ombrix::OmbTokens
