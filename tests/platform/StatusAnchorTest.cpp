#include "platform/StatusAnchor.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

TEST(StatusAnchor, TrayGeometryElseLastClickElseTheCornerOnThePanelsSide) {
    const QRectF frame(0, 0, 1280, 800);
    const PanelSide::Screen topPanel{frame, QRectF(0, 30, 1280, 770)};
    struct Case {
        const char* name;
        std::optional<QRectF> tray;
        std::optional<QPointF> click;
        PanelSide::Screen screen;
        QRectF expected;
    };
    const Case cases[] = {
        {"tray known", QRectF(1200, 0, 24, 24), QPointF(5, 5), topPanel, QRectF(1200, 0, 24, 24)},
        {"tray empty, click", QRectF(), QPointF(640, 12), topPanel, QRectF(640, 12, 1, 1)},
        {"nothing, a top panel", std::nullopt, std::nullopt, topPanel, QRectF(1279, 30, 0, 0)},
        // XFCE's bottom panel of 26 px, before the first click: toasts go above it, not to the top.
        {"nothing, a bottom panel", std::nullopt, std::nullopt, {frame, QRectF(0, 0, 1280, 774)},
         QRectF(1279, 774, 0, 0)},
        {"nothing, panels at both edges, the bottom one thicker", std::nullopt, std::nullopt,
         {frame, QRectF(0, 24, 1280, 728)}, QRectF(1279, 752, 0, 0)},
        {"nothing, a left panel", std::nullopt, std::nullopt, {frame, QRectF(48, 0, 1232, 800)},
         QRectF(1279, 0, 0, 0)},
        {"nothing, no panel reserves a strip", std::nullopt, std::nullopt, {frame, frame}, QRectF(1279, 0, 0, 0)},
        {"nothing, a second screen at the left", std::nullopt, std::nullopt,
         {QRectF(-1024, 0, 1024, 768), QRectF(-1024, 0, 1024, 740)}, QRectF(-1, 740, 0, 0)},
    };
    for (const Case& c : cases) {
        const QRectF anchor = StatusAnchor::resolve(c.tray, c.click, c.screen);
        EXPECT_EQ(anchor, c.expected) << c.name;
        if (c.tray || c.click)
            continue;
        // What opens from the corner opens on the panel's side, inside the free area.
        EXPECT_TRUE(c.screen.available.contains(PanelSide::place(QSizeF(400, 300), anchor.x(), anchor, c.screen)))
            << c.name;
        // The corner lies on its screen, not on the first column of a neighbour at its right, nor of one below.
        const QRectF& own = c.screen.frame;
        const ScreenAreas::Screen neighbours[] = {
            {{own.translated(own.width(), 0), own.translated(own.width(), 0)}},
            {{own.translated(0, own.height()), own.translated(0, own.height())}},
        };
        for (const ScreenAreas::Screen& neighbour : neighbours) {
            const ScreenAreas::Screen panels{c.screen, 1, true};
            EXPECT_EQ(ScreenAreas({neighbour, panels}).holding(anchor), panels) << c.name;
        }
    }
}

// Before the first click a StatusNotifier host has said nothing of its icon: the corner is on the screen something
// reserves room on (a dock's struts, the compositor's work area), the primary one when several or none do.
TEST(StatusAnchor, BeforeAClickTheCornerIsOnThePanelsScreen) {
    const QRectF left(0, 0, 1280, 800);
    const QRectF right(1280, 0, 1280, 800);
    const auto screen = [](const QRectF& frame, const QRectF& available, bool primary) {
        return ScreenAreas::Screen{{frame, available}, 1, primary, available != frame};
    };
    struct Case {
        const char* why;
        QList<ScreenAreas::Screen> screens;
        QRectF corner;
    };
    const Case cases[] = {
        {"a dock at the bottom of the neighbour", {screen(left, left, true), screen(right, right.adjusted(0, 0, 0, -27), false)},
         QRectF(2559, 773, 0, 0)},
        {"GNOME's bar on the primary", {screen(left, left.adjusted(0, 32, 0, 0), true), screen(right, right, false)},
         QRectF(1279, 32, 0, 0)},
        {"a dock at the top of the primary, listed second",
         {screen(right, right, false), screen(left, left.adjusted(0, 30, 0, 0), true)}, QRectF(1279, 30, 0, 0)},
        {"docks on both: the primary's", {screen(left, left.adjusted(0, 0, 0, -30), true),
                                          screen(right, right.adjusted(0, 24, 0, 0), false)},
         QRectF(1279, 770, 0, 0)},
        {"nothing reserved: the primary's", {screen(right, right, false), screen(left, left, true)},
         QRectF(1279, 0, 0, 0)},
        // openbox's work area of the whole X screen leaves out the neighbour's dock's strip, and Qt cuts it from
        // every monitor.
        {"the primary cut by the neighbour's dock",
         {ScreenAreas::Screen{{left, left.adjusted(0, 0, 0, -27)}, 1, true, false},
          screen(right, right.adjusted(0, 0, 0, -27), false)},
         QRectF(2559, 773, 0, 0)},
    };
    const StatusAnchor anchor;
    for (const Case& c : cases) {
        const ScreenAreas screens(c.screens);
        EXPECT_EQ(anchor.rect(screens), c.corner) << c.why;
        EXPECT_EQ(screens.holding(c.corner), screens.panels()) << c.why;
        EXPECT_EQ(anchor.place(screens), (StatusAnchor::Place{c.corner, screens.panels()->sides})) << c.why;
    }
}

TEST(StatusAnchor, KeepsWhatTheDelegateTellsIt) {
    StatusAnchor anchor;
    const ScreenAreas screens = ScreenAreas::read();
    ASSERT_TRUE(screens.panels());
    const QRectF work = screens.panels()->sides.available;
    EXPECT_EQ(anchor.rect(screens), QRectF(work.x() + work.width() - 1, work.y(), 0, 0));
    EXPECT_EQ(anchor.place(screens).guessedOn, screens.panels()->sides) << "only the corner, guessed";
    anchor.noteClick(QPointF(100, 4));
    EXPECT_EQ(anchor.rect(screens), QRectF(100, 4, 1, 1));
    EXPECT_EQ(anchor.place(screens).guessedOn, std::nullopt) << "a click says where the item is";
    anchor.setTrayGeometry(QRectF(90, 0, 22, 22));
    EXPECT_EQ(anchor.rect(screens), QRectF(90, 0, 22, 22));
    anchor.setTrayGeometry(QRectF());
    EXPECT_EQ(anchor.rect(screens), QRectF(100, 4, 1, 1));

    StatusAnchor told;
    told.setTrayGeometry(QRectF(90, 0, 22, 22));
    EXPECT_EQ(told.place(screens), (StatusAnchor::Place{QRectF(90, 0, 22, 22), std::nullopt}))
        << "the tray host says where the item is";
}

} // namespace
} // namespace ombrix
