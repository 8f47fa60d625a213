#include "platform/ui/PanelMenu.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// The pointer moves at `local` (the menu's coordinates), as it does when it rests on the icon beside the menu.
void move(QMenu& menu, const QPoint& local) {
    QMouseEvent event(QEvent::MouseMove, QPointF(local), QPointF(menu.mapToGlobal(local)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&menu, &event);
}

// A menu far taller than the screen scrolls in one column; wherever it opens, the first entry shows at its top, so
// its heading is what the user sees first, and it stays there while the pointer rests on the icon beside it (Qt's
// scroller would otherwise take a pointer below the menu for one on its lower arrow and scroll to the end).
TEST(PanelMenu, ATallMenuOpensShowingItsFirstEntryOnEitherSideOfThePanel) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    PanelMenu menu;
    QAction* first = menu.addAction(QStringLiteral("Heading"));
    first->setEnabled(false);
    for (int i = 0; i < 120; ++i)
        menu.addAction(QStringLiteral("Entry %1").arg(i));
    const struct {
        const char* where;
        QRectF anchor;
    } cases[] = {
        {"an icon at the bottom right", QRectF(area.right() - 30, area.bottom() - 22, 22, 22)},
        {"an icon at the top right", QRectF(area.right() - 30, area.top(), 22, 22)},
        {"an icon at the bottom left", QRectF(area.left() + 4, area.bottom() - 22, 22, 22)},
    };
    // Twice each: a menu that was scrolled and closed opens at its top again.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.where);
            menu.popupBeside(c.anchor);
            ASSERT_TRUE(menu.isVisible());
            ASSERT_LT(menu.height(), menu.QMenu::sizeHint().height()) << "it scrolls";
            const bool above = menu.geometry().bottom() < c.anchor.top();
            move(menu, QPoint(menu.width() / 2, above ? menu.height() + 6 : -6));
            move(menu, QPoint(menu.width() / 2 + 1, above ? menu.height() + 5 : -5));
            // The scroller steps every 50 ms: long enough for several steps.
            test::spinUntil([] { return false; }, 300ms);
            const QRect heading = menu.actionGeometry(first);
            EXPECT_TRUE(menu.rect().contains(heading)) << "the first entry shows, at " << heading.y();
            const QRect last = menu.actionGeometry(menu.actions().last());
            EXPECT_FALSE(menu.rect().intersects(last)) << "the end is scrolled out of sight";
            menu.close();
        }
    }
}

// A press or a release at `local` (the menu's coordinates) with the left button, as the pointer grab of the open
// menu hands it any press on the screen.
void button(QMenu& menu, QEvent::Type type, const QPoint& local) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(local), QPointF(menu.mapToGlobal(local)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&menu, &event);
}

// A menu taller than the screen, its first entry a heading.
void fill(QMenu& menu, int entries) {
    menu.addAction(QStringLiteral("Heading"))->setEnabled(false);
    for (int i = 0; i < entries; ++i)
        menu.addAction(QStringLiteral("Entry %1").arg(i));
}

// How far the menu is scrolled: where its first entry stands.
int firstTop(QMenu& menu) { return menu.actionGeometry(menu.actions().first()).top(); }

// Qt's scroller would take a press or a release anywhere above or below a scrolling menu inside its width for one on
// its arrow there. A press on the icon under the menu (the second click on it) or over it closes the menu as a press
// beside it does; the release of the click that opened the menu, which comes with its press on a tap, leaves it at
// its top; only the arrows inside the menu scroll it.
TEST(PanelMenu, APressAboveOrBelowAScrollingMenuClosesItAndOnlyItsArrowsScroll) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    const QRectF bottomIcon(area.right() - 30, area.bottom() - 22, 22, 22);
    const QRectF topIcon(area.right() - 30, area.top(), 22, 22);
    enum class Where { icon, downArrow };
    enum class Then { closes, scrolls, staysAtTop };
    const struct {
        const char* what;
        QRectF icon;
        bool scrolledToEnd;
        QEvent::Type type;
        Where where;
        Then then;
    } cases[] = {
        {"a press on the icon below it", bottomIcon, false, QEvent::MouseButtonPress, Where::icon, Then::closes},
        {"a press on the icon above it, scrolled", topIcon, true, QEvent::MouseButtonPress, Where::icon, Then::closes},
        {"a press on its down arrow", bottomIcon, false, QEvent::MouseButtonPress, Where::downArrow, Then::scrolls},
        {"the release of the opening tap on the icon below it", bottomIcon, false, QEvent::MouseButtonRelease,
         Where::icon, Then::staysAtTop},
    };
    PanelMenu menu;
    fill(menu, 120);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        menu.popupBeside(c.icon);
        ASSERT_TRUE(menu.isVisible());
        ASSERT_LT(menu.height(), menu.QMenu::sizeHint().height()) << "it scrolls";
        const int top = firstTop(menu);
        if (c.scrolledToEnd) {
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QCoreApplication::sendEvent(&menu, &end);
            ASSERT_LT(firstTop(menu), top) << "scrolled";
        }
        const QPoint at = c.where == Where::icon ? menu.mapFromGlobal(c.icon.center().toPoint())
                                                 : QPoint(menu.width() / 2, menu.height() - 3);
        ASSERT_TRUE(at.x() >= 0 && at.x() < menu.width()) << "inside the menu's width";
        button(menu, c.type, at);
        switch (c.then) {
        case Then::closes:
            EXPECT_FALSE(menu.isVisible());
            break;
        case Then::scrolls:
            EXPECT_TRUE(test::spinUntil([&] { return firstTop(menu) < top; }, 2s));
            break;
        case Then::staysAtTop:
            EXPECT_TRUE(menu.isVisible());
            // The scroller steps every 50 ms.
            EXPECT_FALSE(test::spinUntil([&] { return firstTop(menu) != top; }, 300ms)) << "it scrolled";
            break;
        }
        menu.close();
    }
}

// Notches of the wheel at `local` (the menu's coordinates), down for a negative count, each as its own event.
void wheel(QMenu& menu, const QPoint& local, int notches) {
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(QPointF(local), QPointF(menu.mapToGlobal(local)), QPoint(),
                          QPoint(0, notches < 0 ? -QWheelEvent::DefaultDeltasPerStep : QWheelEvent::DefaultDeltasPerStep),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&menu, &event);
    }
}

void press(QMenu& menu, Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&menu, &event);
}

bool showsWhole(QMenu& menu, QAction* action) { return menu.rect().contains(menu.actionGeometry(action)); }

// Turns the wheel over the middle of the menu until `action` shows, as a person does; false when it never does.
bool wheelTo(QMenu& menu, QAction* action, int notch) {
    for (int i = 0; i < menu.actions().size() && !showsWhole(menu, action); ++i)
        wheel(menu, menu.rect().center(), notch);
    return showsWhole(menu, action);
}

// A menu taller than the room beside the panel, below an icon at the top edge as above one at the bottom, stays where
// it was placed and scrolls its content: the wheel and the lower arrow bring its last entry into sight, and the wheel
// its first one back. Below an icon at the top Qt would grow the menu over the panel instead, and the menu put back
// beside the panel would lose what it scrolled. Whatever the keys choose shows, wherever the menu was scrolled.
TEST(PanelMenu, EveryEntryOfAScrollingMenuComesIntoSightAndWhatTheKeysChooseShows) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    const struct {
        const char* where;
        QRectF icon;
    } icons[] = {
        {"below an icon at the top", QRectF(area.right() - 30, area.top(), 22, 22)},
        {"above an icon at the bottom", QRectF(area.right() - 30, area.bottom() - 22, 22, 22)},
    };
    // Each way opens the menu, moves as a person does, and answers the entry that must show.
    using Way = std::function<QAction*(PanelMenu&)>;
    const struct {
        const char* what;
        Way way;
        bool chosen; // the entry that must show is the one the keys chose
    } ways[] = {
        {"the wheel down to the end", [](PanelMenu& menu) {
             wheelTo(menu, menu.actions().last(), -1);
             return menu.actions().last();
         }, false},
        {"the wheel down to the end and up to the top", [](PanelMenu& menu) {
             wheelTo(menu, menu.actions().last(), -1);
             wheelTo(menu, menu.actions().first(), 1);
             return menu.actions().first();
         }, false},
        {"the pointer on the lower arrow", [](PanelMenu& menu) {
             move(menu, QPoint(menu.width() / 2, menu.height() - 3));
             move(menu, QPoint(menu.width() / 2 + 1, menu.height() - 3));
             // The scroller steps every 50 ms, a row at a time: a bound only a stuck menu reaches.
             test::spinUntil([&] { return showsWhole(menu, menu.actions().last()); }, 20s);
             return menu.actions().last();
         }, false},
        {"Up with no entry chosen: the last one", [](PanelMenu& menu) {
             press(menu, Qt::Key_Up);
             return menu.actions().last();
         }, true},
        {"Down with no entry chosen, scrolled to the end: the first one", [](PanelMenu& menu) {
             wheelTo(menu, menu.actions().last(), -1);
             // Beside the menu, the pointer chooses no entry.
             move(menu, QPoint(-5, menu.height() / 2));
             press(menu, Qt::Key_Down);
             return menu.actions()[1];
         }, true},
        {"the wheel under the pointer, the entry chosen before gone out of sight: the one under the pointer",
         [](PanelMenu& menu) {
             press(menu, Qt::Key_Down);
             wheelTo(menu, menu.actions().last(), -1);
             return menu.actionAt(menu.rect().center());
         }, true},
    };
    PanelMenu menu;
    fill(menu, 40);
    for (const auto& icon : icons) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(icon.where) + ", " + w.what);
            menu.popupBeside(icon.icon);
            ASSERT_TRUE(menu.isVisible());
            ASSERT_LT(menu.height(), menu.QMenu::sizeHint().height()) << "it scrolls";
            const QRect placed = menu.geometry();
            QAction* shown = w.way(menu);
            ASSERT_TRUE(shown);
            EXPECT_TRUE(showsWhole(menu, shown)) << shown->text().toStdString() << " at "
                                                 << menu.actionGeometry(shown).y() << " of " << menu.height();
            if (w.chosen) {
                EXPECT_EQ(menu.activeAction(), shown) << "chosen";
            }
            EXPECT_EQ(menu.geometry(), placed) << "where it was placed";
            menu.close();
        }
    }
}

// Whatever changes the open menu's size (an entry's longer title, entries added or taken away), Qt sizes it anew
// where it stands; it then stands where an opening with that content would put it: inside the available geometry,
// on the panel's side, scrolling in one column when taller than the room, and scrolled as far as it was.
TEST(PanelMenu, AnOpenMenuWhoseSizeChangesStaysWhereAnOpeningWouldPutIt) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    const QRectF bottomIcon(area.right() - 30, area.bottom() - 22, 22, 22);
    const QRectF topIcon(area.left() + 4, area.top(), 22, 22);
    const QString longer = QStringLiteral("An entry whose title has grown far longer than any other one");
    const struct {
        const char* what;
        QRectF icon;
        int entries;
        bool scrolledToEnd;
        std::function<void(QMenu&)> change;
    } cases[] = {
        {"a tall menu above the panel, an entry's title longer", bottomIcon, 120, false,
         [&](QMenu& menu) { menu.actions()[60]->setText(longer); }},
        {"a tall menu below the panel, an entry's title longer", topIcon, 120, false,
         [&](QMenu& menu) { menu.actions()[60]->setText(longer); }},
        {"a tall menu scrolled to its end, an entry's title longer", bottomIcon, 120, true,
         [&](QMenu& menu) { menu.actions()[60]->setText(longer); }},
        {"a short menu above the panel, entries added", bottomIcon, 4, false,
         [](QMenu& menu) {
             menu.addAction(QStringLiteral("Added one"));
             menu.addAction(QStringLiteral("Added two"));
         }},
        {"a short menu above the panel grown taller than the room", bottomIcon, 4, false,
         [](QMenu& menu) {
             for (int i = 0; i < 120; ++i)
                 menu.addAction(QStringLiteral("Added %1").arg(i));
         }},
        {"a tall menu above the panel cut short", bottomIcon, 120, false,
         [](QMenu& menu) {
             while (menu.actions().size() > 3)
                 menu.removeAction(menu.actions().last());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PanelMenu menu;
        fill(menu, c.entries);
        menu.popupBeside(c.icon);
        ASSERT_TRUE(menu.isVisible());
        if (c.scrolledToEnd) {
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QCoreApplication::sendEvent(&menu, &end);
        }
        const QRect before = menu.geometry();
        c.change(menu);
        const QRect changed = menu.geometry();
        EXPECT_TRUE(area.contains(changed)) << "inside the available geometry";
        EXPECT_FALSE(QRectF(changed).intersects(c.icon)) << "never over the icon";
        if (c.icon == bottomIcon)
            EXPECT_EQ(changed.bottom(), before.bottom()) << "still on the panel";
        else
            EXPECT_EQ(changed.top(), before.top()) << "still on the panel";
        EXPECT_EQ(menu.columnCount(), 1);
        QAction* last = menu.actions().last();
        if (c.scrolledToEnd) {
            EXPECT_TRUE(menu.rect().contains(menu.actionGeometry(last))) << "still scrolled to its end";
        }

        menu.close();
        menu.popupBeside(c.icon);
        EXPECT_EQ(changed, menu.geometry()) << "where an opening puts it";
        menu.close();
    }
}

} // namespace
} // namespace ombrix
