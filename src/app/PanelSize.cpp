/*
 * Computes the popover's height from the page's wanted height. That height is clamped between the
 * shortest height, the tallest height and the screen's limit. It also computes the height a
 * floating popover may grow to on its screen.
 */
#include "app/PanelSize.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

constexpr double kScreenMargin = 56; // kept free above and below on the screen
constexpr double kChrome = 82;       // the toolbar and the footer around the measured content
constexpr double kNoticeBanner = 56;
constexpr double kHomeEmpty = 260;
constexpr double kHomeBase = 125;
constexpr double kHomePerKind = 120;

double wanted(const AccountsRoute& route, const std::optional<AccountsPageState>& state, std::optional<double> measured,
              bool notice) {
    // A measured content height takes precedence over the fixed per-page heights; the chrome, and
    // the banner when shown, are added to it.
    if (measured)
        return *measured + kChrome + (notice ? kNoticeBanner : 0);
    switch (route.kind()) {
    case AccountsRoute::Kind::agent:
    case AccountsRoute::Kind::account:
    case AccountsRoute::Kind::computers:
    case AccountsRoute::Kind::fleet:
    case AccountsRoute::Kind::ready:
        return 720;
    case AccountsRoute::Kind::preferences:
        return 650;
    case AccountsRoute::Kind::add:
        return 620;
    case AccountsRoute::Kind::home:
        break;
    }
    if (!state)
        return kHomeEmpty;
    // Home grows with the distinct kinds among rows that duplicate no other row, counting at least
    // one, so two kinds give 125 + 240 = 365.
    QSet<QString> kinds;
    for (const AccountView& row : state->view.rows) {
        if (!row.duplicateOf)
            kinds.insert(row.kind);
    }
    return kHomeBase + kHomePerKind * double(std::max<qsizetype>(kinds.size(), 1));
}

} // namespace

double PanelSize::limit(const std::optional<QRectF>& available) {
    return available ? available->height() - kScreenMargin : kUnknownScreenLimit;
}

double PanelSize::whileFloating(double height, double shortest, double screenHeight) {
    // The top stays where centring at `shortest` put it, so the bottom keeps half the margin from
    // the edge while the height is at most this; 1080 and 400 give 712.
    const double room = (screenHeight + shortest) / 2 - kScreenMargin / 2;
    return std::min(height, std::max(shortest, std::floor(room)));
}

double PanelSize::height(const AccountsRoute& route, const std::optional<AccountsPageState>& state,
                         std::optional<double> measured, bool notice, double limit) {
    // A limit below kShortest is raised to it, so a tiny screen still gets 180; limit 500 and
    // wanted 620 give 500.
    return std::min(
        {kTallest, std::max(limit, kShortest), std::max(wanted(route, state, measured, notice), kShortest)});
}

} // namespace ombrix
