#include "platform/ui/PanelMenu.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <gtest/gtest.h>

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

} // namespace
} // namespace ombrix
