#include "platform/StatusAnchor.h"

#include <QGuiApplication>
#include <QScreen>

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
        {"nothing, a top panel", std::nullopt, std::nullopt, topPanel, QRectF(1280, 30, 0, 0)},
        // XFCE's bottom panel of 26 px, before the first click: toasts go above it, not to the top.
        {"nothing, a bottom panel", std::nullopt, std::nullopt, {frame, QRectF(0, 0, 1280, 774)},
         QRectF(1280, 774, 0, 0)},
        {"nothing, panels at both edges, the bottom one thicker", std::nullopt, std::nullopt,
         {frame, QRectF(0, 24, 1280, 728)}, QRectF(1280, 752, 0, 0)},
        {"nothing, a left panel", std::nullopt, std::nullopt, {frame, QRectF(48, 0, 1232, 800)},
         QRectF(1280, 0, 0, 0)},
        {"nothing, no panel reserves a strip", std::nullopt, std::nullopt, {frame, frame}, QRectF(1280, 0, 0, 0)},
        {"nothing, a second screen at the left", std::nullopt, std::nullopt,
         {QRectF(-1024, 0, 1024, 768), QRectF(-1024, 0, 1024, 740)}, QRectF(0, 740, 0, 0)},
    };
    for (const Case& c : cases) {
        const QRectF anchor = StatusAnchor::resolve(c.tray, c.click, c.screen);
        EXPECT_EQ(anchor, c.expected) << c.name;
        // What opens from the corner opens on the panel's side, inside the free area.
        if (!c.tray && !c.click)
            EXPECT_TRUE(c.screen.available.contains(PanelSide::place(QSizeF(400, 300), anchor.x(), anchor, c.screen)))
                << c.name;
    }
}

TEST(StatusAnchor, KeepsWhatTheDelegateTellsIt) {
    StatusAnchor anchor;
    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const QRectF work = PanelSide::read(*primary).available;
    EXPECT_EQ(anchor.rect(), QRectF(work.x() + work.width(), work.y(), 0, 0));
    anchor.noteClick(QPointF(100, 4));
    EXPECT_EQ(anchor.rect(), QRectF(100, 4, 1, 1));
    anchor.setTrayGeometry(QRectF(90, 0, 22, 22));
    EXPECT_EQ(anchor.rect(), QRectF(90, 0, 22, 22));
    anchor.setTrayGeometry(QRectF());
    EXPECT_EQ(anchor.rect(), QRectF(100, 4, 1, 1));
}

} // namespace
} // namespace ombrix
