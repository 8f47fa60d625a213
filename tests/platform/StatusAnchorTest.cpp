#include "platform/StatusAnchor.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

TEST(StatusAnchor, TrayGeometryElseLastClickElseTheScreensTopRightCorner) {
    const QRectF screen(0, 30, 1280, 770);
    struct Case {
        const char* name;
        std::optional<QRectF> tray;
        std::optional<QPointF> click;
        QRectF expected;
    };
    const Case cases[] = {
        {"tray known", QRectF(1200, 0, 24, 24), QPointF(5, 5), QRectF(1200, 0, 24, 24)},
        {"tray empty, click", QRectF(), QPointF(640, 12), QRectF(640, 12, 1, 1)},
        {"nothing", std::nullopt, std::nullopt, QRectF(1280, 30, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusAnchor::resolve(c.tray, c.click, screen), c.expected) << c.name;
}

TEST(StatusAnchor, KeepsWhatTheDelegateTellsIt) {
    StatusAnchor anchor;
    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const QRectF work(primary->availableGeometry());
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
