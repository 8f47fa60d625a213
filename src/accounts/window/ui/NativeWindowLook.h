/*
 * Gathers the accounts window's layout measures as compile-time constants, grouped by the screen
 * or part that reads them, and wraps the brand body font so each page builds its text with one
 * call. Changing a value changes only the views that name it; the switch, for one, takes its size,
 * inset and off opacity from Settings, and the usage details take their meter size from Usage.
 */
#pragma once

#include "design/Brand.h"
#include "design/OmbSpring.h"

#include <QFont>
#include <QSize>

#include <numbers>

// The accounts window's own measures, in points: what its frame and pages are laid out with. Colours and text
// sizes shared with the rest of the application come from OmbTokens and Brand.
namespace ombrix::NativeWindowLook {

// The window's width in points; with Column::padding of 24 applied on both sides, 372 points would
// remain for page content.
inline constexpr int width = 420;

// Route changes and the just-signed-in highlight: response 0.3 s, critically damped.
inline constexpr OmbSpring routeSpring{2 * std::numbers::pi / 0.3, 1.0};

namespace Toolbar {
// The toolbar height, 54, is fixed, while its padding and spacing set the gaps between what it
// holds.
inline constexpr int height = 54;
inline constexpr int padding = 17;
inline constexpr int spacing = 8;
inline constexpr int leastGap = 6;
// Negative tracking tightens letter spacing; textFont passes it to Brand::body together with the
// size.
inline constexpr qreal titleSize = 16;
inline constexpr qreal titleTracking = -0.3;
inline constexpr int spinnerWidth = 24;
} // namespace Toolbar

namespace Column {
inline constexpr int padding = 24;
inline constexpr int top = 21;
inline constexpr int bottom = 23;
inline constexpr int spacing = 16;
inline constexpr int emptyPadding = 8;
} // namespace Column

namespace Loading {
inline constexpr int spacing = 12;
inline constexpr qreal symbolSize = 22;
inline constexpr qreal failureSize = 14;
} // namespace Loading

namespace Banner {
inline constexpr int spacing = 7;
inline constexpr int padding = 23;
inline constexpr int vertical = 12;
// The banner tint's alpha: the error tint at 0.08 is more than twice the plain tint at 0.035.
inline constexpr qreal errorOpacity = 0.08;
inline constexpr qreal plainOpacity = 0.035;
// The side of the banner's dismiss control, in points.
inline constexpr int dismissSide = 18;
} // namespace Banner

namespace Footer {
inline constexpr int height = 28;
inline constexpr int padding = 23;
inline constexpr int spacing = 6;
} // namespace Footer

namespace Home {
inline constexpr int spacing = 19;
inline constexpr int cardSpacing = 8;
inline constexpr int titleSpacing = 8;
inline constexpr qreal symbolSize = 16;
inline constexpr int symbolFrame = 20;
inline constexpr qreal nameSize = 19;
inline constexpr qreal nameTracking = -0.5;
inline constexpr qreal headlineSize = 22;
inline constexpr qreal headlineTracking = -0.5;
inline constexpr qreal chevronSize = 10;
inline constexpr qreal meterHeight = 7;
} // namespace Home

namespace Agent {
inline constexpr int spacing = 23;
inline constexpr int headerSpacing = 9;
inline constexpr qreal headlineSize = 28;
inline constexpr qreal headlineTracking = -0.7;
inline constexpr int sessionsSpacing = 7;
inline constexpr int accountsSpacing = 11;
inline constexpr qreal cardRadius = 12;
// Two card tint alphas, 0.047 for dark and 0.033 for light, following their names.
inline constexpr qreal cardDark = 0.047;
inline constexpr qreal cardLight = 0.033;
inline constexpr int ruleIndent = 13;
} // namespace Agent

namespace Session {
inline constexpr int spacing = 10;
inline constexpr int vertical = 10;
// The least height of a session row, so rows keep their size when their text is short.
inline constexpr int minimumHeight = 59;
inline constexpr int columnSpacing = 5;
inline constexpr int dot = 5;
inline constexpr qreal shieldSize = 9;
inline constexpr qreal externalSize = 12;
inline constexpr int shareSpacing = 7;
inline constexpr qreal shareSize = 14;
inline constexpr qreal meterHeight = 4;
inline constexpr int meterWidth = 62;
inline constexpr qreal unknownSize = 13;
inline constexpr qreal menuSize = 13;
// The session menu's frame is 17 wide and 30 high, while its symbol is 13.
inline constexpr QSize menuFrame{17, 30};
} // namespace Session

namespace Advice {
inline constexpr int spacing = 9;
inline constexpr int detailsSpacing = 8;
inline constexpr int detailsTop = 7;
} // namespace Advice

namespace Row {
inline constexpr int spacing = 10;
inline constexpr int horizontal = 13;
inline constexpr int vertical = 10;
// The least height of an account row, 46, with 10 of vertical padding and a corner radius of 10.
inline constexpr int minimumHeight = 46;
inline constexpr qreal radius = 10;
// The recent highlight's alpha, 0.12 dark and 0.07 light, the same pairing as the agent cards.
inline constexpr qreal recentDark = 0.12;
inline constexpr qreal recentLight = 0.07;
inline constexpr int nameSpacing = 6;
inline constexpr int textSpacing = 3;
inline constexpr int leastGap = 4;
inline constexpr qreal currentSize = 9;
inline constexpr qreal clockSize = 14;
inline constexpr qreal meterHeight = 4;
inline constexpr int meterWidth = 48;
inline constexpr qreal chevronSize = 8;
} // namespace Row

namespace Account {
inline constexpr int spacing = 23;
inline constexpr int headerSpacing = 9;
inline constexpr qreal nameSize = 27;
inline constexpr qreal nameTracking = -0.8;
inline constexpr qreal menuSize = 19;
inline constexpr QSize menuFrame{25, 28};
inline constexpr int cardSpacing = 21;
inline constexpr int quotaSpacing = 10;
inline constexpr qreal percentSize = 22;
inline constexpr qreal percentTracking = -0.6;
inline constexpr qreal meterHeight = 7;
// The height of the account page's primary control, with 8 points between such controls.
inline constexpr int primaryHeight = 27;
inline constexpr int primarySpacing = 8;
inline constexpr int sessionsSpacing = 11;
inline constexpr int sessionSpacing = 7;
inline constexpr qreal shieldSize = 9;
inline constexpr QSize resumeFrame{17, 24};
inline constexpr int factsSpacing = 12;
inline constexpr int factSpacing = 3;
inline constexpr int folderSpacing = 4;
inline constexpr int factsTop = 9;
inline constexpr int ruleGap = 9;
inline constexpr qreal chevronSize = 8;
} // namespace Account

namespace Settings {
inline constexpr int spacing = 23;
// A settings row is 42 high, which leaves room for the 18-point switch track centred within it.
inline constexpr int rowHeight = 42;
inline constexpr int rowSpacing = 12;
inline constexpr int sectionSpacing = 12;
inline constexpr int prioritySpacing = 9;
inline constexpr int commandSpacing = 10;
inline constexpr qreal symbolSize = 13;
// NativeSwitch's size hint and track; with switchInset 2 the knob is 18 − 4 = 14 across.
inline constexpr QSize switchSize{32, 18};
inline constexpr int switchInset = 2;
// The alpha of the off track, applied to the primary tone before any halving for the disabled
// state.
inline constexpr qreal switchOffOpacity = 0.18;
} // namespace Settings

namespace Rename {
// The rename sheet is 320 wide, 100 less than the window.
inline constexpr int width = 320;
inline constexpr int padding = 24;
inline constexpr int spacing = 17;
inline constexpr qreal titleSize = 19;
} // namespace Rename

namespace Usage {
inline constexpr int spacing = 11;
inline constexpr int top = 7;
// The meter of each usage share row is 3 high and 50 wide, next to its name and percentage.
inline constexpr qreal meterHeight = 3;
inline constexpr int meterWidth = 50;
} // namespace Usage

// The window's text sizes.
inline constexpr qreal body = 13;
// The smaller text size, one point below body.
inline constexpr qreal small = 12;

// Only forwards to Brand::body with a default weight of Normal and no tracking, so the window's
// text shares the application's body face.
inline QFont textFont(qreal size, QFont::Weight weight = QFont::Normal, qreal tracking = 0) {
    return Brand::body(size, weight, tracking);
}

} // namespace ombrix::NativeWindowLook
