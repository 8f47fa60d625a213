#include "app/PanelSize.h"
#include "app/ui/PopoverHost.h"
#include "foundation/RecordCodec.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

AccountsPageState pageWithKinds(const QList<std::pair<QString, bool>>& rows) {
    auto state = codec::decode<AccountsPageState>(test::readFixture(QStringLiteral("page-state.json")).toStdString());
    EXPECT_TRUE(state.has_value());
    const AccountView model = state->view.rows.first();
    state->view.rows.clear();
    for (const auto& [kind, duplicate] : rows) {
        AccountView row = model;
        row.kind = kind;
        row.duplicateOf = duplicate ? std::optional<QString>(QStringLiteral("other")) : std::nullopt;
        state->view.rows << row;
    }
    return *state;
}

TEST(PanelSize, HeightsByRouteMeasureNoticeAndScreen) {
    const auto oneKind = pageWithKinds({{"claude", false}, {"claude", false}});
    const auto twoKinds = pageWithKinds({{"claude", false}, {"codex", false}, {"codex", true}});
    const auto duplicates = pageWithKinds({{"claude", true}, {"codex", true}});
    const double roomy = PanelSize::limit(QRectF(0, 0, 1280, 1000));
    const struct {
        const char* why;
        AccountsRoute route;
        std::optional<AccountsPageState> state;
        std::optional<double> measured;
        bool notice;
        double limit;
        double height;
    } cases[] = {
        {"home without a page", AccountsRoute::home(), std::nullopt, std::nullopt, false, roomy, 260},
        {"home, one kind", AccountsRoute::home(), oneKind, std::nullopt, false, roomy, 245},
        {"home, two kinds", AccountsRoute::home(), twoKinds, std::nullopt, false, roomy, 365},
        {"home, only duplicates", AccountsRoute::home(), duplicates, std::nullopt, false, roomy, 245},
        {"measured with a notice", AccountsRoute::home(), oneKind, 500, true, roomy, 638},
        {"the same on a 600-point screen", AccountsRoute::home(), oneKind, 500, true,
         PanelSize::limit(QRectF(0, 0, 800, 600)), 544},
        {"a tiny measure", AccountsRoute::home(), std::nullopt, 50, false, roomy, 180},
        {"preferences on a 200-point screen", AccountsRoute::preferences(), std::nullopt, std::nullopt, false,
         PanelSize::limit(QRectF(0, 0, 800, 200)), 180},
        {"an agent page", AccountsRoute::agent("claude"), oneKind, std::nullopt, false, roomy, 720},
        {"the add page", AccountsRoute::add(), std::nullopt, std::nullopt, false, roomy, 620},
        {"no higher than 720", AccountsRoute::home(), std::nullopt, 900, false, roomy, 720},
        {"no screen known", AccountsRoute::account("a"), std::nullopt, std::nullopt, false,
         PanelSize::limit(std::nullopt), 720},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PanelSize::height(c.route, c.state, c.measured, c.notice, c.limit), c.height) << c.why;
    EXPECT_DOUBLE_EQ(PanelSize::limit(std::nullopt), 724);
}

TEST(PopoverHost, HangsUnderTheAnchorInsideTheScreen) {
    const QRectF screen(0, 24, 1280, 776);
    const QSizeF size(420, 500);
    const struct {
        const char* why;
        QRectF anchor;
        QPointF topLeft;
    } cases[] = {
        {"centred under a tray icon", QRectF(600, 0, 24, 24), QPointF(402, 28)},
        {"kept inside at the right edge", QRectF(1256, 0, 24, 24), QPointF(860, 28)},
        {"a corner without area", QRectF(1280, 24, 0, 0), QPointF(860, 28)},
        {"above a tray at the bottom", QRectF(600, 776, 24, 24), QPointF(402, 272)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PopoverHost::place(size, c.anchor, screen).topLeft(), c.topLeft) << c.why;
}

} // namespace
} // namespace ombrix
