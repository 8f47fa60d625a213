/*
 * Checks how TowerMenuView turns a MenuRig's PanelMenu model into a QMenu whose entries are plain
 * actions, separators or MenuRow widgets that rowOf finds behind their actions. Each test builds a
 * rig, optionally fills it with stage, wraps its model in a view and opens it through popup,
 * popupBeside, prepare or the model's aboutToOpen and closed calls. It then reads back the
 * actions, row state, geometry or a grabbed image. The helpers paint a widget for a color scheme,
 * find a top-level action by its text, and record one opening as an Opening, so that two openings
 * can be compared field by field.
 */
#include "tower/TowerMenuRig.h"

#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/MenuRow.h"
#include "platform/ui/PanelMenu.h"
#include "support/TestSupport.h"
#include "tower/ui/TowerMenuView.h"
#include "tower/ui/UpdateRow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::agentSession;
using test::agentsOf;
using test::menuNow;
using test::MenuRig;
using test::towerAgent;
using test::towerOf;
using test::waitingOf;
using test::waitingSession;

// Builds a palette for the scheme. Window and Base share one background, the three text roles take
// the token text color, and the disabled text roles take that color at reduced alpha. The palette
// goes on the widget and the scheme goes to KitEnvironment, so that rendered images differ only by
// scheme.
void paint(QWidget* widget, ColorScheme scheme) {
    const OmbPalette tokens = OmbPalette::of(scheme);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, scheme == ColorScheme::dark ? QColor(0x2A2630) : QColor(0xF6F4F2));
    // Base copies Window, so any surface that paints with Base shows the same background as the
    // menu.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    palette.setColor(QPalette::WindowText, tokens.text.color());
    palette.setColor(QPalette::Text, tokens.text.color());
    palette.setColor(QPalette::ButtonText, tokens.text.color());
    palette.setColor(QPalette::Highlight, scheme == ColorScheme::dark ? QColor(0x2F5FD0) : QColor(0x3874E8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    QColor faint = tokens.text.color();
    // An alpha of 0.35 turns an opaque text color into one of about 89 out of 255 (0.35 × 255 =
    // 89.25).
    faint.setAlphaF(0.35f);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faint);
    widget->setPalette(palette);
    KitEnvironment::setScheme(widget, scheme);
}

// Searches only the menu's own actions, not its submenus, and returns the first exact text match
// or nullptr, which is why callers assert before they use the result.
QAction* actionTitled(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// A page with gauges in every tone, a gesture, waiting sessions past the submenu and running sessions.
void stage(MenuRig& menu, bool french) {
    // The page's view time is 60'000 ms, one minute, before menuNow, and the locale picks the
    // language of the menu's texts.
    menu.rig.store->setState(test::fixturePage([&](AccountsPageState& page) {
        page.locale = french ? "fr_FR" : "en_US";
        page.view.at = menuNow() - 60'000;
    }));
    // Four waiting sessions, one in each of the states permission, question, done and error. The
    // first test expects two of them to go into a "2 More" submenu rather than the menu itself.
    menu.waiting =
        waitingOf({waitingSession("atlas", "permission", "t1", 11), waitingSession("notes", "question", "t2"),
                   waitingSession("docs", "done", "t3"), waitingSession("web", "error", std::nullopt, 14)});
    // Three agents in different tones, with times 5'400'000 ms (90 minutes) and 7'200'000 ms (2
    // hours) after menuNow.
    menu.tower =
        towerOf("soon", {towerAgent("claude", "soon", 2, menuNow() + 5'400'000), towerAgent("codex", "calm", 1),
                         towerAgent("gemini", "out", 0, {}, menuNow() + 7'200'000)});
    // Two projects: one with a working directory and two sessions, one of which has no title, and
    // one with a single session and no directory.
    AgentProject atlas;
    atlas.name = "atlas";
    atlas.cwd = "/home/ana/src/atlas";
    atlas.sessions = {agentSession(21, 9.1e8, "parser rewrite"), agentSession(22, 2.4e8, std::nullopt, "prompt")};
    AgentProject notes;
    notes.name = "notes";
    notes.sessions = {agentSession(23, 4.8e8, "weekly notes")};
    menu.agents = agentsOf({atlas, notes});
}

// The view and its model must agree: one row widget for each model item that has a row, and
// shortcuts and callbacks on the plain actions.
TEST(TowerMenuView, DrawsTheModelWithRowViewsInWidgetActions) {
    MenuRig menu(true);
    stage(menu, false);
    TowerMenuView view(menu.menu.get());
    // An opening followed at once by a close builds the menu without showing a window, so the
    // actions can be inspected.
    menu.menu->aboutToOpen();
    menu.menu->closed();
    QMenu* shown = view.menu();

    int rows = 0;
    int plains = 0;
    for (QAction* action : shown->actions()) {
        if (action->isSeparator())
            continue;
        (TowerMenuView::rowOf(action) ? rows : plains) += 1;
    }
    std::size_t expectedRows = 0;
    for (const auto& item : menu.menu->items())
        expectedRows += item.row ? 1 : 0;
    EXPECT_EQ(rows, int(expectedRows));
    // The menu's integer minimum width is the model's fractional minimum rounded up, for example
    // 287.2 becomes 288.
    EXPECT_EQ(shown->minimumWidth(), int(std::ceil(menu.menu->minimumWidth())));
    EXPECT_TRUE(shown->toolTipsVisible());

    QAction* quit = actionTitled(shown, "Quit Ombrix");
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(actionTitled(shown, "Refresh Accounts")->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(actionTitled(shown, "Settings…")->shortcut(), QKeySequence("Ctrl+,"));
    // Triggering the action reaches the rig's quit callback, which counts calls.
    quit->trigger();
    EXPECT_EQ(menu.quits, 1);

    // The submenu holds exactly the two waiting sessions that did not fit in the menu itself.
    QAction* more = actionTitled(shown, "2 More");
    ASSERT_TRUE(more && more->menu());
    EXPECT_EQ(more->menu()->actions().size(), 2);
    EXPECT_FALSE(actionTitled(shown, "Check for Updates…") == nullptr);
    EXPECT_TRUE(qobject_cast<UpdateRow*>(TowerMenuView::rowOf(actionTitled(shown, "Check for Updates…"))));

    // Engine text stays text: an ampersand is no mnemonic, markup in a summary is no markup.
    menu.waiting = waitingOf({waitingSession("R&D <b>x</b>", "question", "t")});
    menu.waiting.sessions[0].summary = "<b>bold</b> & co";
    menu.menu->aboutToOpen();
    menu.menu->closed();
    // Index 3 relies on the entries that come before the first waiting session keeping their
    // count.
    QAction* waiting = shown->actions().value(3);
    ASSERT_TRUE(waiting);
    // The ampersand appears doubled, because a single one would become a mnemonic marker in a
    // QAction's text; the tags stay as literal text.
    EXPECT_TRUE(waiting->text().startsWith("Claude · R&&D <b>x</b>")) << waiting->text().toStdString();
    // The tooltip carries the summary with its markup escaped, because Qt tooltips render rich
    // text.
    EXPECT_TRUE(waiting->toolTip().contains("&lt;b&gt;bold&lt;/b&gt; &amp; co")) << waiting->toolTip().toStdString();
}

TEST(TowerMenuView, AClickedRowClosesTheMenuAndActsAfterIt) {
    MenuRig menu;
    stage(menu, false);
    TowerMenuView view(menu.menu.get());
    // A real popup shows the window and also tells the model that the menu is shown.
    view.popup(QPoint(10, 10));
    ASSERT_TRUE(view.menu()->isVisible());
    EXPECT_TRUE(menu.menu->shown());

    QAction* claude = actionTitled(view.menu(), "Claude");
    ASSERT_TRUE(claude);
    MenuRow* row = TowerMenuView::rowOf(claude);
    ASSERT_TRUE(row);
    // The pointer follows: highlighted while hovered, not after.
    emit view.menu()->hovered(claude);
    EXPECT_TRUE(row->highlighted());
    QAction* other = actionTitled(view.menu(), "Codex");
    emit view.menu()->hovered(other);
    EXPECT_FALSE(row->highlighted());
    EXPECT_TRUE(TowerMenuView::rowOf(other)->highlighted());

    // One release event at (20, 10) in the row's coordinates, reused later for the sound row.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 10), row->mapToGlobal(QPointF(20, 10)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(row, &release);
    // The release closes the menu and clears every highlight, but the route is not opened yet: the
    // action waits until the fake clock passes 100 ms, so it runs after the menu has gone.
    EXPECT_FALSE(view.menu()->isVisible());
    EXPECT_FALSE(menu.menu->shown());
    EXPECT_FALSE(TowerMenuView::rowOf(other)->highlighted()) << "closing clears the highlight";
    EXPECT_TRUE(menu.opened.isEmpty());
    menu.rig.clock->advance(100ms);
    EXPECT_EQ(menu.opened, QList<AccountsRoute>({AccountsRoute::agent("claude")}));

    // A switch toggled in the open menu leaves it open and shows its new state at once.
    const QByteArray page = test::json(*menu.rig.store->state());
    menu.rig.transport->answer(200, page);
    menu.rig.store->attach(menu.rig.client());
    ASSERT_TRUE(test::spinUntil([&] { return !menu.rig.store->loading(); }, 2s));
    menu.rig.transport->answer(200, page);
    // The switch's answer is delayed by 300 ms, so the changed checked state read right after the
    // click comes before any answer arrives.
    menu.rig.transport->answer(200, R"({"sounds":false})", 300ms);
    view.popup(QPoint(10, 10));
    test::drainEvents();
    QAction* sound = actionTitled(view.menu(), "Sound");
    ASSERT_TRUE(sound);
    MenuRow* soundRow = TowerMenuView::rowOf(sound);
    const bool before = soundRow->content().checked;
    QApplication::sendEvent(soundRow, &release);
    // A switch row, unlike a navigating row, leaves the menu open after the click.
    EXPECT_TRUE(view.menu()->isVisible());
    EXPECT_NE(soundRow->content().checked, before);
    view.menu()->close();
    // Lets the delayed answer's 300 ms pass, so it is delivered within this test.
    menu.rig.passAnswerTime(300ms);
}

TEST(TowerMenuView, TheUpdateRowTakesItsControllersStates) {
    MenuRig menu(true);
    TowerMenuView view(menu.menu.get());
    menu.menu->aboutToOpen();
    QAction* entry = actionTitled(view.menu(), "Check for Updates…");
    ASSERT_TRUE(entry);
    auto* row = qobject_cast<UpdateRow*>(TowerMenuView::rowOf(entry));
    ASSERT_TRUE(row);
    // A busy state shows as its title with a spinner accessory.
    menu.updates.move(UpdateRowState::busyWith("Checking for Updates…"));
    EXPECT_EQ(row->state(), UpdateRowState::busyWith("Checking for Updates…"));
    EXPECT_EQ(row->content().accessory, MenuRowContent::Accessory::spinner);
    // Held for its second; the entry's title follows at once.
    menu.updates.move(UpdateRowState::offer("Update to Ombrix 9.9.9"));
    EXPECT_TRUE(row->held());
    EXPECT_EQ(row->state(), UpdateRowState::busyWith("Checking for Updates…"));
    EXPECT_TRUE(test::spinUntil([&] { return row->state() == UpdateRowState::offer("Update to Ombrix 9.9.9"); }, 3s));
    // An offer shows a dot accessory instead of the spinner.
    EXPECT_EQ(row->content().accessory, MenuRowContent::Accessory::dot);
    menu.menu->closed();
}

TEST(TowerMenuView, OpensBesideThePanelInOneColumnScrollingWhenTallerThanTheRoom) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    // With a staged page the menu is taller than the screen; without one it is short and needs no
    // scrolling.
    for (const bool page : {true, false}) {
        MenuRig menu(true);
        if (page)
            stage(menu, false);
        TowerMenuView view(menu.menu.get());
        struct Case {
            const char* why;
            QRectF anchor;
        };
        // Each anchor is a 22×22 icon 30 px from the right edge or 4 px from the left, at the top
        // or the bottom of the available area.
        const Case cases[] = {
            {"an icon at the top right", QRectF(area.right() - 30, area.top(), 22, 22)},
            {"an icon at the bottom right", QRectF(area.right() - 30, area.bottom() - 22, 22, 22)},
            {"an icon at the top left", QRectF(area.left() + 4, area.top(), 22, 22)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.why) + (page ? ", tall menu" : ", short menu"));
            view.popupBeside(c.anchor);
            ASSERT_TRUE(view.menu()->isVisible());
            const QRect window = view.menu()->geometry();
            const QSize wanted = view.menu()->QMenu::sizeHint();
            EXPECT_EQ(view.menu()->columnCount(), 1);
            EXPECT_TRUE(area.contains(window)) << "inside the available geometry";
            EXPECT_FALSE(QRectF(window).intersects(c.anchor)) << "never over the icon";
            // An icon in the upper half gets the menu below it, and one in the lower half gets it
            // above. The +1 is needed because QRect::bottom is top + height - 1.
            if (c.anchor.center().y() < area.center().y())
                EXPECT_GE(window.top(), c.anchor.bottom());
            else
                EXPECT_LE(window.bottom() + 1, c.anchor.top());
            // The width equals the size hint, which shows that the menu stays in one column
            // instead of wrapping into more.
            EXPECT_EQ(window.width(), wanted.width());
            if (page)
                EXPECT_LT(window.height(), wanted.height()) << "taller than the screen: it scrolls";
            else
                EXPECT_EQ(window.height(), wanted.height());
            view.menu()->close();
        }
    }
}

// Choosing "Check for Updates…" keeps the menu open while the update row's text changes in place, at once and again
// once the busy state's second is over. The menu, scrolling, stays inside the available geometry on the panel's
// side, where an opening with the new row puts it.
TEST(TowerMenuView, TheOpenMenuStaysOnTheScreenWhileTheUpdateRowChanges) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    const struct {
        const char* why;
        QRectF anchor;
    } cases[] = {
        {"an icon at the bottom right", QRectF(area.right() - 30, area.bottom() - 22, 22, 22)},
        {"an icon at the top right", QRectF(area.right() - 30, area.top(), 22, 22)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        MenuRig menu(true);
        stage(menu, false);
        TowerMenuView view(menu.menu.get());
        view.popupBeside(c.anchor);
        PanelMenu* shown = view.menu();
        ASSERT_TRUE(shown->isVisible());
        // The staged page must overflow the screen, or the checks below would not test a scrolling
        // menu.
        ASSERT_LT(shown->height(), shown->QMenu::sizeHint().height()) << "it scrolls";
        auto* row = qobject_cast<UpdateRow*>(TowerMenuView::rowOf(actionTitled(shown, "Check for Updates…")));
        ASSERT_TRUE(row);
        // The menu opens above the icon exactly when the icon's center lies below the center of
        // the area.
        const bool above = c.anchor.center().y() > area.center().y();

        // A busy state and then a long message, each of which changes the row's text while the
        // menu is open.
        const UpdateRowState states[] = {UpdateRowState::busyWith("Checking for Updates…"),
                                         UpdateRowState::said("Can't check for updates right now, try again later")};
        for (const UpdateRowState& state : states) {
            SCOPED_TRACE(state.title.toStdString());
            menu.updates.move(state);
            // Waits up to 3 s, because a state that follows a busy one is held before the row
            // shows it.
            ASSERT_TRUE(test::spinUntil([&] { return row->state() == state; }, 3s));
            const QRect window = shown->geometry();
            EXPECT_TRUE(area.contains(window)) << "inside the available geometry";
            EXPECT_FALSE(QRectF(window).intersects(c.anchor)) << "never over the icon";
            if (above)
                EXPECT_LE(window.bottom() + 1, c.anchor.top());
            else
                EXPECT_GE(window.top(), c.anchor.bottom());
            EXPECT_EQ(shown->columnCount(), 1);
        }
        const QRect changed = shown->geometry();
        shown->close();
        view.popupBeside(c.anchor);
        // The geometry after the changes must match what a fresh opening with the final row
        // computes.
        EXPECT_EQ(shown->geometry(), changed) << "where an opening puts it";
        shown->close();
    }
}

TEST(TowerMenuView, AClosedMenuGivesBackItsWindowAndOpensAgainAsBefore) {
    MenuRig menu(true);
    stage(menu, false);
    TowerMenuView view(menu.menu.get());
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRectF anchor(screen->availableGeometry().right() - 30, screen->availableGeometry().top(), 22, 22);
    view.popupBeside(anchor);
    ASSERT_TRUE(view.menu()->isVisible());
    const QRect placed = view.menu()->geometry();
    const QImage drawn = view.menu()->grab().toImage();

    view.menu()->close();
    // The window handle is released some time after the close, hence the wait of up to 2 s.
    ASSERT_TRUE(test::spinUntil([&] { return !view.menu()->windowHandle(); }, 2s)) << "the closed menu keeps no window";

    view.popupBeside(anchor);
    ASSERT_TRUE(view.menu()->isVisible());
    EXPECT_TRUE(view.menu()->windowHandle());
    // A reopening builds a new window that lands at the same place and draws the same pixels as
    // the first.
    EXPECT_EQ(view.menu()->geometry(), placed);
    EXPECT_EQ(view.menu()->grab().toImage(), drawn);
    view.menu()->close();
}

// What one opening shows: its entries as the menu holds them, where the menu and each entry stand, and its picture.
struct Opening {
    // One string per action: "—" for a separator, otherwise the text, plus " ✓" for a checked row
    // and " (off)" for a disabled action.
    QStringList entries;
    QRect placed;
    // Each action's rectangle within the menu, in the same order as the entries.
    QList<QRect> geometries;
    QImage drawn;
};

// Opens beside the anchor, records everything, then closes and waits for the window to go, so that
// each call starts from a closed menu with no window.
Opening openAndLook(TowerMenuView& view, const QRectF& anchor) {
    Opening seen;
    view.popupBeside(anchor);
    EXPECT_TRUE(view.menu()->isVisible());
    for (QAction* action : view.menu()->actions()) {
        const MenuRow* row = TowerMenuView::rowOf(action);
        seen.entries << (action->isSeparator() ? QStringLiteral("—")
                                               : action->text() + (row && row->content().checked ? " ✓" : "") +
                                                     (action->isEnabled() ? "" : " (off)"));
        seen.geometries << view.menu()->actionGeometry(action);
    }
    seen.placed = view.menu()->geometry();
    seen.drawn = view.menu()->grab().toImage();
    view.menu()->close();
    EXPECT_TRUE(test::spinUntil([&] { return !view.menu()->windowHandle(); }, 2s));
    return seen;
}

void expectSame(const Opening& seen, const Opening& wanted) {
    EXPECT_EQ(seen.entries, wanted.entries);
    EXPECT_EQ(seen.placed, wanted.placed);
    EXPECT_EQ(seen.geometries, wanted.geometries);
    EXPECT_EQ(seen.drawn, wanted.drawn);
}

// A prepared menu must open exactly as an unprepared one does on a later opening, which is why it
// is compared with the later opening and not the first.
TEST(TowerMenuView, AMenuPreparedUnseenOpensFirstExactlyAsALaterOpening) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRectF anchor(screen->availableGeometry().right() - 30, screen->availableGeometry().top(), 22, 22);
    for (const bool page : {true, false}) {
        SCOPED_TRACE(page ? "with a page" : "before the page");
        // The menu as it opens without being prepared, the first time and a later time.
        MenuRig plainRig(true);
        if (page)
            stage(plainRig, false);
        TowerMenuView plain(plainRig.menu.get());
        const Opening first = openAndLook(plain, anchor);
        const Opening later = openAndLook(plain, anchor);
        expectSame(later, first);

        MenuRig preparedRig(true);
        if (page)
            stage(preparedRig, false);
        TowerMenuView prepared(preparedRig.menu.get());
        // Prepare builds the menu but must neither show it, create a window for it nor report an
        // opening to the model.
        prepared.prepare();
        EXPECT_FALSE(prepared.menu()->isVisible()) << "prepared unseen";
        EXPECT_FALSE(prepared.menu()->windowHandle()) << "no window made for it";
        EXPECT_FALSE(preparedRig.menu->shown()) << "no opening told";
        expectSame(openAndLook(prepared, anchor), later);
        // Prepared again while closed, as a program at rest may be: still the same.
        prepared.prepare();
        expectSame(openAndLook(prepared, anchor), later);
    }
}

TEST(TowerMenuView, ABuildWhileOpenKeepsEntriesInPlaceAndNeverEmptiesTheMenu) {
    MenuRig menu(true);
    stage(menu, false);
    TowerMenuView view(menu.menu.get());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRectF anchor(screen->availableGeometry().right() - 30, screen->availableGeometry().top(), 22, 22);
    view.popupBeside(anchor);
    ASSERT_TRUE(view.menu()->isVisible());
    const QRect before = view.menu()->geometry();

    // Watches the open menu's entries and size through the build.
    struct Watch : QObject {
        QMenu* menu = nullptr;
        int fewest = INT_MAX;
        int lowest = INT_MAX;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::ActionRemoved)
                fewest = std::min(fewest, int(menu->actions().size()) - 1);
            if (event->type() == QEvent::Resize)
                lowest = std::min(lowest, static_cast<QResizeEvent*>(event)->size().height());
            return false;
        }
    } watch;
    watch.menu = view.menu();
    view.menu()->installEventFilter(&watch);

    QAction* claude = actionTitled(view.menu(), "Claude");
    ASSERT_TRUE(claude);
    // A QPointer becomes null if the row is deleted, which shows below whether the rebuild kept
    // this row or replaced it.
    const QPointer<MenuRow> claudeRow = TowerMenuView::rowOf(claude);
    const QList<QAction*> entries = view.menu()->actions();

    // The same page again: every entry stays, and the window with it.
    menu.menu->build();
    EXPECT_EQ(view.menu()->actions(), entries);
    EXPECT_EQ(view.menu()->geometry(), before);

    // Two waiting sessions fewer, and with them the submenu of the others: entries go, the rest stay and show the new
    // build.
    menu.waiting.sessions.removeLast();
    menu.waiting.sessions.removeLast();
    menu.menu->build();
    EXPECT_TRUE(view.menu()->isVisible());
    EXPECT_LT(view.menu()->actions().size(), entries.size());
    EXPECT_TRUE(claudeRow) << "a row of the same kind at the same place is kept";
    // Both recorded minimums must stay positive: the menu never dropped all its entries and never
    // collapsed to zero height during the rebuild.
    EXPECT_GT(watch.fewest, 0) << "the open menu never empties";
    EXPECT_GT(watch.lowest, 0);
    EXPECT_EQ(view.menu()->columnCount(), 1);
    EXPECT_FALSE(QRectF(view.menu()->geometry()).intersects(anchor));

    // A kept entry acts for the new build: Quit still quits once.
    QAction* quit = actionTitled(view.menu(), "Quit Ombrix");
    ASSERT_TRUE(quit);
    // One trigger gives exactly one quit, so a kept action is wired to the new build only once.
    quit->trigger();
    EXPECT_EQ(menu.quits, 1);
    view.menu()->removeEventFilter(&watch);
    view.menu()->close();
}

TEST(TowerMenuView, OpenRowsStartTheirTitlesWhereTheMenusOwnItemsDo) {
    MenuRig menu;
    stage(menu, false);
    TowerMenuView view(menu.menu.get());
    view.popup(QPoint(10, 10));
    ASSERT_TRUE(view.menu()->isVisible());
    // plainTitleX is the x at which the menu's own items start their titles; the test cannot go on
    // without it.
    const std::optional<double> titleX = view.menu()->plainTitleX();
    ASSERT_TRUE(titleX);
    int rows = 0;
    for (QAction* action : view.menu()->actions()) {
        MenuRow* row = TowerMenuView::rowOf(action);
        // Only rows without an indent are compared, since indented rows start their titles further
        // right.
        if (!row || row->content().indent != 0)
            continue;
        ++rows;
        EXPECT_EQ(row->titleX(), titleX);
        // The row stands where the menu lays its items, so its own x is the menu's.
        EXPECT_EQ(row->geometry().left(), view.menu()->actionGeometry(action).left());
        EXPECT_DOUBLE_EQ(row->frames().title.left(), *titleX) << row->title().toStdString();
    }
    EXPECT_GT(rows, 3);
    // As much wider as the titles moved right of where the rows measured themselves.
    EXPECT_EQ(view.menu()->minimumWidth(),
              int(std::ceil(menu.menu->minimumWidth() + std::max(0.0, *titleX - MenuRowLayout::guessedTitleX))));
    view.menu()->close();
}

TEST(TowerMenuView, RowsHighlightUnderThePointerAsTheMenusOwnItemsDo) {
    MenuRig menu;
    stage(menu, false);
    TowerMenuView view(menu.menu.get());
    view.popup(QPoint(10, 10));
    ASSERT_TRUE(view.menu()->isVisible());
    QAction* claude = actionTitled(view.menu(), "Claude");
    ASSERT_TRUE(claude);
    MenuRow* row = TowerMenuView::rowOf(claude);
    ASSERT_TRUE(row);
    // Moves over the row reach the menu, which makes its entry the active one; the row follows.
    for (int x = 20; x < 120; x += 10) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 11), row->mapToGlobal(QPointF(x, 11)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(row, &move);
    }
    EXPECT_EQ(view.menu()->activeAction(), claude);
    EXPECT_TRUE(row->highlighted());
    EXPECT_TRUE(row->selectionShown());
    // Leaving the menu takes the highlight away, as from the menu's own items.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.menu(), &leave);
    // Drains pending events after the leave, since clearing the active entry may be queued.
    test::drainEvents();
    EXPECT_EQ(view.menu()->activeAction(), nullptr);
    EXPECT_FALSE(row->highlighted());
    view.menu()->close();
}

// The menu as a person sees it, for each language and appearance, with and without a page.
TEST(TowerMenuView, Renders) {
    // Two languages, two schemes and page or no page give eight images, for example
    // tower/menu-fr-dark-no-page.png.
    for (const bool french : {false, true}) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            for (const bool page : {true, false}) {
                MenuRig menu(true);
                if (page)
                    stage(menu, french);
                else
                    menu.rig.store->show("refused", true);
                TowerMenuView view(menu.menu.get());
                // The palette goes on before popup, so the first painting already uses the scheme.
                paint(view.menu(), scheme);
                view.popup(QPoint(0, 0));
                if (page) {
                    // Highlight the gesture row, as under the pointer.
                    for (QAction* action : view.menu()->actions())
                        if (MenuRow* row = TowerMenuView::rowOf(action);
                            row && row->content().accessory == MenuRowContent::Accessory::dot)
                            emit view.menu()->hovered(action);
                }
                const QImage image = view.menu()->grab().toImage();
                // The height floors separate a full page from the short menu shown without one.
                EXPECT_GT(image.height(), page ? 500 : 200);
                const QString name = QStringLiteral("tower/menu-%1-%2%3.png")
                                         .arg(french ? "fr" : "en")
                                         .arg(scheme == ColorScheme::dark ? "dark" : "light")
                                         .arg(page ? "" : "-no-page");
                EXPECT_TRUE(image.save(test::outputPath(name))) << name.toStdString();
                // The submenu is drawn just once, for the English light page.
                if (page && !french && scheme == ColorScheme::light) {
                    QAction* more = actionTitled(view.menu(), "2 More");
                    ASSERT_TRUE(more);
                    paint(more->menu(), scheme);
                    more->menu()->popup(QPoint(0, 0));
                    EXPECT_TRUE(more->menu()->grab().toImage().save(test::outputPath("tower/menu-en-submenu.png")));
                    more->menu()->close();
                }
                view.menu()->close();
            }
        }
    }
}

} // namespace
} // namespace ombrix
