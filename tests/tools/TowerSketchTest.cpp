/*
 * Tests TowerSketch, which lays a built QMenu out as a flat panel of rows and draws it as a
 * picture. It covers the pure layout arithmetic, how actions are classified and labelled, that the
 * layout matches the menu's own height and width bounds, and that row widgets stay owned by the
 * menu while painting inside their own frames. stage fills a MenuRig with a fixture page, four
 * waiting sessions, a soon tower and a service frame, so the built menu has every kind of entry.
 */
#include "tower/TowerMenuRig.h"

#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"
#include "tools/ui/TowerSketch.h"
#include "tower/ui/TowerMenuView.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using Kind = TowerSketch::Kind;
using test::menuNow;
using test::MenuRig;
using test::towerAgent;
using test::towerOf;
using test::waitingOf;
using test::waitingSession;

// The panel sits at (16, 16), its width is held between 300 and 388, and its height is 10 plus 11
// per separator plus 24 per other row.
TEST(TowerSketchLayout, PanelWidthRowsAndHeight) {
    const QList<Kind> mixed{Kind::view, Kind::separator, Kind::plain, Kind::view, Kind::separator, Kind::plain};
    struct Case {
        const char* name;
        QList<Kind> kinds;
        bool image;
        qreal minimumWidth;
        qreal width;
        qreal height;
    };
    // The mixed menu has two separators and four other rows: 10 + 2 * 11 + 4 * 24 = 128. Widths: 0
    // and 250 rise to 300, 341 is kept, and 500 falls to 388.
    const Case cases[] = {
        {"no width held to the narrowest", mixed, false, 0, 300, 10 + 2 * 11 + 4 * 24},
        {"a narrow menu held to the narrowest", mixed, false, 250, 300, 10 + 2 * 11 + 4 * 24},
        {"a width inside the range kept", mixed, true, 341, 341, 10 + 2 * 11 + 4 * 24},
        {"a wide menu held to the widest", mixed, true, 500, 388, 10 + 2 * 11 + 4 * 24},
        {"an empty menu", {}, false, 320, 320, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TowerSketch::Layout at = TowerSketch::layOut(c.kinds, c.image, c.minimumWidth);
        EXPECT_EQ(at.panel, QRectF(16, 16, c.width, c.height));
        // The 18-point image column appears only when some row has an image.
        EXPECT_EQ(at.imageColumn, c.image ? 18 : 0);
        ASSERT_EQ(at.rows.size(), c.kinds.size());
        // The rows start 5 below the panel's top.
        qreal y = 16 + 5;
        for (int i = 0; i < c.kinds.size(); ++i) {
            // Only view rows are shifted right by the image column, and they lose the same amount
            // of width.
            const qreal column = c.kinds[i] == Kind::view ? at.imageColumn : 0;
            const qreal height = c.kinds[i] == Kind::separator ? 11 : 24;
            EXPECT_EQ(at.rows[i], QRectF(16 + column, y, c.width - column, height)) << "row " << i;
            y += height;
        }
        // The last row ends 5 above the panel's bottom, matching the 5 at the top, which together
        // make the 10 in every height.
        EXPECT_EQ(y + 5, at.panel.bottom());
    }
}

TEST(TowerSketchLayout, PlainEntryTexts) {
    QMenu menu;
    QAction* quit = menu.addAction("Quit");
    quit->setShortcut(QKeySequence("Ctrl+Q"));
    QAction* checked = menu.addAction("Sound");
    checked->setCheckable(true);
    checked->setChecked(true);
    QAction* unchecked = menu.addAction("Pause");
    unchecked->setCheckable(true);
    QAction* separator = menu.addSeparator();
    auto* holder = new QWidgetAction(&menu);
    holder->setDefaultWidget(new QWidget);
    menu.addAction(holder);

    // keyText gives the shortcut's text, and it is empty when no shortcut is set.
    EXPECT_EQ(TowerSketch::keyText(quit), "Ctrl+Q");
    EXPECT_EQ(TowerSketch::keyText(checked), "");
    // Only a checkable entry that is checked gets the check mark.
    EXPECT_EQ(TowerSketch::checkText(checked), "\u2713");
    EXPECT_EQ(TowerSketch::checkText(unchecked), "");
    EXPECT_EQ(TowerSketch::checkText(quit), "");
    EXPECT_EQ(TowerSketch::kindOf(quit), Kind::plain);
    EXPECT_EQ(TowerSketch::kindOf(separator), Kind::separator);
    // A QWidgetAction counts as a view row; a separator counts as a separator; any other action
    // counts as plain.
    EXPECT_EQ(TowerSketch::kindOf(holder), Kind::view);
}

// A menu with every kind of entry: rows with gauges, waiting sessions past the submenu, the service entry.
void stage(MenuRig& menu, bool french) {
    menu.rig.store->setState(test::fixturePage([&](AccountsPageState& page) {
        page.locale = french ? "fr_FR" : "en_US";
        // The page's view time is set 60'000 before menuNow().
        page.view.at = menuNow() - 60'000;
    }));
    // Two sessions ask permission, one asks a question, and w3 is finished with pid 4242.
    menu.waiting = waitingOf({waitingSession("w1", "permission", "claude/w1"), waitingSession("w2", "question"),
                              waitingSession("w3", "done", {}, 4242), waitingSession("w4", "permission")});
    menu.tower = towerOf("soon", {towerAgent("claude", "soon", 2, menuNow() + 5'400'000)});
    menu.service = ServiceFrame{false, true, QStringLiteral("later"), false};
}

TEST(TowerSketch, DrawsTheBuiltMenuAsTallAsItsHeight) {
    for (const bool french : {false, true}) {
        SCOPED_TRACE(french ? "French" : "English");
        MenuRig menu;
        stage(menu, french);
        TowerMenuView view(menu.menu.get());
        // The menu is dressed in the light scheme before it is built.
        TowerSketch::dress(view.menu(), ColorScheme::light);
        menu.build();
        const std::vector<TowerMenuItem>& items = menu.menu->items();
        ASSERT_FALSE(items.empty());

        TowerSketch sketch(view.menu());
        const TowerSketch::Layout at = sketch.layout();
        EXPECT_EQ(at.panel.height(), TowerMenu::height(items));
        // The sketch holds the menu's minimum width to the same 300 to 388 range as layOut.
        EXPECT_EQ(at.panel.width(), std::clamp<qreal>(std::ceil(menu.menu->minimumWidth()), 300, 388));
        ASSERT_EQ(at.rows.size(), qsizetype(items.size()));
        bool anyImage = false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The three item types map one to one onto the three kinds.
            const Kind expected = items[i].type == TowerMenuItem::Type::separator ? Kind::separator
                                  : items[i].type == TowerMenuItem::Type::plain   ? Kind::plain
                                                                                  : Kind::view;
            EXPECT_EQ(TowerSketch::kindOf(view.menu()->actions()[int(i)]), expected) << items[i].title.toStdString();
            anyImage = anyImage || items[i].image.has_value();
        }
        EXPECT_TRUE(anyImage);
        EXPECT_EQ(at.imageColumn, 18);
        // The size hint adds 32 to each side length of the panel, consistent with the panel's
        // 16-point inset on every side.
        EXPECT_EQ(sketch.sizeHint(), QSize(int(std::ceil(at.panel.width())) + 32, int(TowerMenu::height(items)) + 32));
    }
}

// The row views are drawn where they live: the menu keeps them, and a row's pixels land in its frame.
TEST(TowerSketch, RowViewsStayInTheMenuAndDrawInTheirFrames) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        MenuRig menu;
        stage(menu, false);
        TowerMenuView view(menu.menu.get());
        TowerSketch::dress(view.menu(), scheme);
        menu.build();
        TowerSketch sketch(view.menu());
        KitEnvironment::setScheme(&sketch, scheme);
        // A width of 420 equals the widest panel, 388, plus 32.
        sketch.resize(420, sketch.sizeHint().height());

        QImage image(sketch.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // A transparent fill means any pixel that ends up colored was painted by the sketch.
        image.fill(Qt::transparent);
        sketch.render(&image);
        const QString name = scheme == ColorScheme::dark ? "tower-sketch-dark.png" : "tower-sketch-light.png";
        image.save(test::outputPath(name));

        const TowerSketch::Layout at = sketch.layout();
        const OmbPalette tokens = OmbPalette::of(scheme);
        // Pixel (4, 4) is logical (2, 2), outside the panel at 16, so it must be the scheme's
        // paper color.
        EXPECT_EQ(image.pixelColor(4, 4), tokens.paper.color());
        int drawnRows = 0;
        const QList<QAction*> actions = view.menu()->actions();
        for (int i = 0; i < actions.size(); ++i) {
            auto* holder = qobject_cast<QWidgetAction*>(actions[i]);
            if (!holder)
                continue;
            QWidget* row = holder->defaultWidget();
            // The row widget stays a child of the menu and is not moved into the sketch.
            EXPECT_EQ(row->parentWidget(), view.menu());
            // Drawn at the row's width inside the panel, whatever width the menu gives it: nothing beyond.
            for (int y = int(at.rows[i].top() * 2); y < int(at.rows[i].bottom() * 2); ++y) {
                // The column two pixels from the right edge lies beyond the panel, so it must stay
                // close to paper lightness.
                const QColor beyond = image.pixelColor(image.width() - 2, y);
                EXPECT_LT(std::abs(beyond.lightness() - tokens.paper.color().lightness()), 8) << "row " << i;
            }
            // Some text of the row differs from the panel's fill.
            const QRect frame = QRectF(at.rows[i].topLeft() * 2, at.rows[i].size() * 2).toRect();
            // The panel's fill is the menu palette's Window color.
            const QColor fill = view.menu()->palette().color(QPalette::Window);
            bool inked = false;
            for (int y = frame.top(); y <= frame.bottom() && !inked; ++y)
                for (int x = frame.left(); x <= frame.right() && !inked; ++x)
                    inked = image.pixelColor(x, y) != fill;
            drawnRows += inked ? 1 : 0;
        }
        // More than three row frames hold at least one pixel that differs from that fill.
        EXPECT_GT(drawnRows, 3);
    }
}

} // namespace
} // namespace ombrix
