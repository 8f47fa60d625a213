#include "accounts/window/ui/NativeAccountsRoot.h"

#include "WindowPages.h"
#include "accounts/service/AccountsStoreRig.h"
#include "accounts/window/ui/NativeAccountPage.h"
#include "accounts/window/ui/NativeAccountRow.h"
#include "accounts/window/ui/NativeAdviceCard.h"
#include "accounts/window/ui/NativeAgentCard.h"
#include "accounts/window/ui/NativeAgentPage.h"
#include "accounts/window/ui/NativeHomePage.h"
#include "accounts/window/ui/NativeRenameSheet.h"
#include "accounts/window/ui/NativeSettingsPage.h"
#include "accounts/window/ui/NativeSwitch.h"
#include "accounts/window/ui/NativeWindowViews.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/PillButton.h"
#include "support/AccessibilityBus.h"
#include "support/TabStops.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "WindowTestPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ombrix {
namespace {

using test::kMinute;
using test::pageState;
using test::settle;
using namespace std::chrono_literals;

const QList<int> kKeyboardWaitAlerts{0, 2, 5, 15};

// The window with every page of its own, shown as a window that takes the keyboard, tall enough that no page
// scrolls unless told otherwise.
struct KeyboardRig : test::WindowRig {

    explicit KeyboardRig(const AccountsPageState& state = pageState(), int height = 1600) {
        rig.attachWith(state);
        NativeAccountsSlots views;
        fillWindowViews(views, kKeyboardWaitAlerts);
        root = std::make_unique<NativeAccountsRoot>(rig.store.get(), std::move(views));
        root->setClock([] { return test::kAt + 5 * kMinute; });
        KitEnvironment::setReduceMotion(root.get(), true);
        root->resize(NativeAccountsRoot::kWidth, height);
        root->show();
        root->activateWindow();
        EXPECT_TRUE(test::spinUntil([&] { return root->isActiveWindow(); }, 5s));
        settle();
    }

    // The home page, then `route` opened from it as a user does.
    void openFromHome(const AccountsRoute& route) {
        go(AccountsRoute::home());
        if (!(route == AccountsRoute::home()))
            store().push(route);
        settle();
    }
};

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_TRUE(to);
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(to, &up);
    settle();
}

std::string describe(const QWidget* widget) {
    if (!widget)
        return "nothing";
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(button->text());
    else if (!widget->accessibleName().isEmpty())
        text += QStringLiteral(" [%1]").arg(widget->accessibleName());
    return text.toStdString();
}

std::string describe(const QList<QWidget*>& widgets) {
    std::string out;
    for (const QWidget* widget : widgets)
        out += "\n  " + describe(widget);
    return out;
}

// The controls Tab can reach, as a reader meets them on screen: every shown, enabled control that takes Tab, line by
// line from the top (controls whose heights overlap stand on one line), left to right on a line.
QList<QWidget*> onScreenOrder(QWidget* window) {
    struct Placed {
        QWidget* widget;
        QRect at;
    };
    QList<Placed> placed;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isEnabled() &&
            widget->isVisibleTo(window) && widget->window() == window)
            placed << Placed{widget, QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())};
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.at.top() < b.at.top(); });
    QList<QWidget*> order;
    for (qsizetype first = 0; first < placed.size();) {
        qsizetype end = first + 1;
        int bottom = placed[first].at.bottom();
        while (end < placed.size() && placed[end].at.top() <= bottom) {
            bottom = std::max(bottom, placed[end].at.bottom());
            ++end;
        }
        QList<Placed> line = placed.mid(first, end - first);
        std::stable_sort(line.begin(), line.end(),
                         [](const Placed& a, const Placed& b) { return a.at.left() < b.at.left(); });
        for (const Placed& p : line)
            order << p.widget;
        first = end;
    }
    return order;
}

// Where Tab goes from the first control on screen, once round the window and back to the first.
QList<QWidget*> tabWalk(const QList<QWidget*>& expected) {
    QList<QWidget*> walked;
    if (expected.isEmpty())
        return walked;
    expected.first()->setFocus(Qt::TabFocusReason);
    walked << QApplication::focusWidget();
    for (qsizetype step = 0; step < expected.size(); ++step) {
        press(Qt::Key_Tab);
        walked << QApplication::focusWidget();
    }
    return walked;
}

// Tab walks each page in the order it reads, whenever its controls were made: the advice card above the accounts,
// the rotation switches as the second card of the settings, a banner below the page, and an account page that a
// rename brought up to date.
TEST(NativeAccountsKeyboard, TabFollowsTheOrderOnScreen) {
    const struct Case {
        const char* name;
        std::function<void(KeyboardRig&)> open;
        // Two controls of the case that must be found in this order.
        std::function<std::pair<QWidget*, QWidget*>(KeyboardRig&)> landmarks;
    } cases[] = {
        {"an agent page with advice", [](KeyboardRig& r) { r.go(AccountsRoute::agent(QStringLiteral("claude"))); },
         [](KeyboardRig& r) -> std::pair<QWidget*, QWidget*> {
             auto* page = r.page<NativeAgentPage>();
             if (!page || !page->advice())
                 return {};
             return {page->advice()->button(), page->accountRow(QStringLiteral("claude-work"))};
         }},
        {"the settings with rotation switches", [](KeyboardRig& r) { r.go(AccountsRoute::preferences()); },
         [](KeyboardRig& r) -> std::pair<QWidget*, QWidget*> {
             auto* page = r.page<NativeSettingsPage>();
             if (!page || page->rotationSwitches().isEmpty())
                 return {};
             return {page->rotationSwitches().last(), page->welcomeButton()};
         }},
        {"a page with a banner",
         [](KeyboardRig& r) {
             r.go(AccountsRoute::agent(QStringLiteral("claude")));
             r.store().show(QStringLiteral("Could not reach the engine"), true);
             settle();
         },
         [](KeyboardRig& r) -> std::pair<QWidget*, QWidget*> {
             auto* page = r.page<NativeAgentPage>();
             if (!page)
                 return {};
             return {page->accountRow(QStringLiteral("claude-work")), r.root->dismissButton()};
         }},
        {"the account page after a rename",
         [](KeyboardRig& r) {
             r.go(AccountsRoute::account(QStringLiteral("claude-work")));
             auto* page = r.page<NativeAccountPage>();
             ASSERT_TRUE(page);
             AccountsPageState renamed = *r.store().state();
             for (AccountView& row : renamed.view.rows)
                 if (row.id == u"claude-work")
                     row.label = QStringLiteral("Night shift");
             AccountsVerbReply reply{true, QStringLiteral("Renamed"), renamed.view};
             r.rig.transport->answer(200, QByteArray::fromStdString(codec::encode(reply)), 20ms);
             page->act(NativeAccountMenuReading::Action::rename);
             settle();
             auto* sheet = r.root->window()->findChild<NativeRenameSheet*>();
             ASSERT_TRUE(sheet);
             ASSERT_TRUE(test::spinUntil([&] { return sheet->isVisible(); }, 2s));
             sheet->field()->setText(QStringLiteral("Night shift"));
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QCoreApplication::sendEvent(sheet->field(), &enter);
             settle();
             // The window manager gives the window back the keyboard once its sheet has gone.
             r.root->activateWindow();
             ASSERT_TRUE(test::spinUntil([&] { return r.root->isActiveWindow(); }, 2s));
             r.rig.passAnswerTime(30ms);
             settle();
             ASSERT_FALSE(r.store().busy());
         },
         [](KeyboardRig& r) -> std::pair<QWidget*, QWidget*> {
             auto* page = r.page<NativeAccountPage>();
             if (!page)
                 return {};
             return {page->menuButton(), page->details()->header()};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardRig r;
        c.open(r);
        const auto [before, after] = c.landmarks(r);
        ASSERT_TRUE(before && after);
        const QList<QWidget*> expected = onScreenOrder(r.root.get());
        ASSERT_LT(expected.indexOf(before), expected.indexOf(after)) << describe(expected);
        ASSERT_GE(expected.indexOf(before), 0) << describe(expected);
        const QList<QWidget*> walked = tabWalk(expected);
        EXPECT_EQ(walked, expected + QList<QWidget*>{expected.first()})
            << "on screen:" << describe(expected) << "\nwalked:" << describe(walked);
    }
}

// The keyboard keeps its place through a rename: Return saves, the page is brought up to date, and the focus is back
// on the account's menu, in sight, with its ring; not on whatever control stayed enabled while the rename ran.
TEST(NativeAccountsKeyboard, ARenameByKeyboardGivesTheFocusBackToTheMenuInSight) {
    KeyboardRig r(pageState(), 420);
    r.go(AccountsRoute::account(QStringLiteral("claude-work")));
    auto* page = r.page<NativeAccountPage>();
    ASSERT_TRUE(page);
    QWidget* menu = page->menuButton();
    menu->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    press(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), menu);

    AccountsPageState renamed = *r.store().state();
    for (AccountView& row : renamed.view.rows)
        if (row.id == u"claude-work")
            row.label = QStringLiteral("Night shift");
    r.rig.transport->answer(200, QByteArray::fromStdString(codec::encode(AccountsVerbReply{true, {}, renamed.view})),
                            20ms);
    page->act(NativeAccountMenuReading::Action::rename);
    settle();
    QPointer<NativeRenameSheet> sheet = r.root->window()->findChild<NativeRenameSheet*>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::focusWidget() == sheet->field(); }, 2s));
    sheet->field()->setText(QStringLiteral("Night shift"));
    press(Qt::Key_Return);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    ASSERT_TRUE(r.store().busy());
    // The window manager gives the window back the keyboard once its sheet has gone.
    r.root->activateWindow();
    ASSERT_TRUE(test::spinUntil([&] { return r.root->isActiveWindow(); }, 2s));
    settle();
    EXPECT_FALSE(menu->isEnabled()) << "disabled while the rename runs";
    const int scrolled = r.root->scrollArea()->verticalScrollBar()->value();
    r.rig.passAnswerTime(30ms);
    settle();
    ASSERT_FALSE(r.store().busy());

    EXPECT_EQ(r.page<NativeAccountPage>(), page);
    EXPECT_EQ(QApplication::focusWidget(), menu) << describe(QApplication::focusWidget());
    EXPECT_EQ(r.root->scrollArea()->verticalScrollBar()->value(), scrolled);
    QWidget* viewport = r.root->scrollArea()->viewport();
    EXPECT_TRUE(viewport->rect().contains(QRect(menu->mapTo(viewport, QPoint(0, 0)), menu->size())));
    EXPECT_TRUE(NativeFocusRing::of(menu)->lit());
}

// Return on the focused menu button opens its menu; Down walks to the entry that starts with `entry`, Return chooses it.
void chooseByKeys(NativeMenuButton* button, const QString& entry) {
    ASSERT_EQ(QApplication::focusWidget(), button);
    press(Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return button->menuOpen(); }, 2s));
    QMenu* menu = button->menu();
    const auto key = [menu](int code) {
        QKeyEvent down(QEvent::KeyPress, code, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &down);
        QKeyEvent up(QEvent::KeyRelease, code, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &up);
    };
    for (int step = 0; step < 20 && !(menu->activeAction() && menu->activeAction()->text().startsWith(entry)); ++step)
        key(Qt::Key_Down);
    ASSERT_TRUE(menu->activeAction() && menu->activeAction()->text().startsWith(entry));
    key(Qt::Key_Return);
    settle();
}

// Whether `inner`, in `widget`'s coordinates, lies whole inside the scrolling column's view.
bool inView(const KeyboardRig& r, const QWidget* widget, const QRect& inner) {
    QWidget* viewport = r.root->scrollArea()->viewport();
    return viewport->rect().contains(inner.translated(widget->mapTo(viewport, QPoint(0, 0))));
}

// Tab walks forward or back from the focused control until `to` holds the keyboard; false when it never does.
bool tabTo(QWidget* to, int key = Qt::Key_Tab) {
    for (int step = 0; step < 40 && QApplication::focusWidget() != to; ++step)
        press(key);
    return QApplication::focusWidget() == to;
}

// A rename that shortens a name of two lines to one, made from the keyboard with the account's menu scrolled to the
// top of the view: the page is laid out anew under the menu, which must end in view with the whole name beside it.
TEST(NativeAccountsKeyboard, ARenameThatUnwrapsTheNameLeavesTheMenuAndTheNameInView) {
    const QString longName = QStringLiteral("Work (ana.marchetti-long@studio.example)");
    KeyboardRig r(pageState(QStringLiteral("en_US"),
                            [&](AccountsPageState& p) {
                                for (AccountView& row : p.view.rows)
                                    if (row.id == u"claude-work")
                                        row.name = longName;
                            }),
                  360);
    r.go(AccountsRoute::account(QStringLiteral("claude-work")));
    auto* page = r.page<NativeAccountPage>();
    ASSERT_TRUE(page);
    QWidget* menu = page->menuButton();
    QWidget* line = menu->parentWidget();
    // Down the page, then back up to the menu, which the view follows.
    r.root->backButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabTo(page->details()->header()));
    ASSERT_GT(r.root->scrollArea()->verticalScrollBar()->value(), 0) << "the page scrolls at this height";
    ASSERT_TRUE(tabTo(menu, Qt::Key_Backtab));
    const int twoLines = line->height();

    AccountsPageState renamed = *r.store().state();
    for (AccountView& row : renamed.view.rows)
        if (row.id == u"claude-work")
            row.name = row.label = QStringLiteral("Work two");
    r.rig.transport->answer(200, QByteArray::fromStdString(codec::encode(AccountsVerbReply{true, {}, renamed.view})),
                            20ms);
    chooseByKeys(page->menuButton(), QStringLiteral("Rename"));
    QPointer<NativeRenameSheet> sheet = r.root->window()->findChild<NativeRenameSheet*>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::focusWidget() == sheet->field(); }, 2s));
    sheet->field()->setText(QStringLiteral("Work two"));
    press(Qt::Key_Return);
    r.root->activateWindow();
    ASSERT_TRUE(test::spinUntil([&] { return r.root->isActiveWindow(); }, 2s));
    r.rig.passAnswerTime(30ms);
    settle();
    ASSERT_FALSE(r.store().busy());

    ASSERT_EQ(QApplication::focusWidget(), menu) << describe(QApplication::focusWidget());
    ASSERT_LT(line->height(), twoLines) << "the new name takes one line";
    EXPECT_TRUE(inView(r, menu, NativeFocusRing::of(menu)->outline().bounds.toAlignedRect()))
        << "the menu and its ring";
    EXPECT_TRUE(inView(r, line, line->rect())) << "the name beside it";
    EXPECT_TRUE(NativeFocusRing::of(menu)->lit());
}

// A window opened by a key shows where the keyboard is in it, as Tab would: the confirmation that Return on the
// account menu's entry opens shows the ring on the button that holds the keyboard, as it looks once Tab has gone
// round to it again.
TEST(NativeAccountsKeyboard, AConfirmationOpenedByAKeyShowsItsFocus) {
    KeyboardRig r;
    r.go(AccountsRoute::account(QStringLiteral("claude-work")));
    auto* page = r.page<NativeAccountPage>();
    ASSERT_TRUE(page);
    page->menuButton()->setFocus(Qt::TabFocusReason);
    chooseByKeys(page->menuButton(), QStringLiteral("Remove"));
    QPointer<QMessageBox> box = r.root->alert();
    ASSERT_TRUE(box);
    box->activateWindow();
    ASSERT_TRUE(test::spinUntil([&] { return box->isActiveWindow(); }, 2s));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused && box->isAncestorOf(focused)) << describe(focused);
    const QImage opened = focused->grab().toImage();
    press(Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), focused);
    const QImage away = focused->grab().toImage();
    ASSERT_TRUE(tabTo(focused));
    const QImage tabbed = focused->grab().toImage();
    EXPECT_NE(opened, away) << "the focus shows on the button";
    EXPECT_EQ(opened, tabbed) << "as Tab shows it";
    box->reject();
    settle();
}

// Back taken from the keyboard, by the button or by its key, gives the keyboard back to the card or the row the
// page was opened from, on the page made anew, in view and ringed.
TEST(NativeAccountsKeyboard, BackByTheKeyboardReturnsToTheControlThePageWasOpenedFrom) {
    const auto codexCard = [](KeyboardRig& r) -> QWidget* {
        auto* home = r.page<NativeHomePage>();
        return home ? home->card(QStringLiteral("codex")) : nullptr;
    };
    const auto personalRow = [](KeyboardRig& r) -> QWidget* {
        auto* agent = r.page<NativeAgentPage>();
        return agent ? agent->accountRow(QStringLiteral("claude-personal")) : nullptr;
    };
    const struct Case {
        const char* name;
        AccountsRoute start;
        std::function<QWidget*(KeyboardRig&)> opener; // on the start page
        bool byButton;                                // ‹ and Return; else Ctrl+[
    } cases[] = {
        {"‹ and Return on an agent page", AccountsRoute::home(), codexCard, true},
        {"Ctrl+[ on an agent page", AccountsRoute::home(), codexCard, false},
        {"‹ and Return on an account page", AccountsRoute::agent(QStringLiteral("claude")), personalRow, true},
        {"Ctrl+[ on an account page", AccountsRoute::agent(QStringLiteral("claude")), personalRow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardRig r(pageState(), 420);
        r.openFromHome(c.start);
        QWidget* opener = c.opener(r);
        ASSERT_TRUE(opener);
        const QString className = QString::fromLatin1(opener->metaObject()->className());
        const QString name = opener->accessibleName();
        r.root->backButton()->isVisible() ? r.root->backButton()->setFocus(Qt::TabFocusReason)
                                          : r.root->refreshButton()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(tabTo(opener));
        press(Qt::Key_Return);
        ASSERT_FALSE(r.store().route() == c.start);
        if (c.byButton) {
            ASSERT_TRUE(tabTo(r.root->backButton(), Qt::Key_Backtab));
            press(Qt::Key_Return);
        } else {
            press(Qt::Key_BracketLeft, Qt::ControlModifier);
        }
        ASSERT_EQ(r.store().route(), c.start);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused) << "the keyboard on no control";
        EXPECT_EQ(QString::fromLatin1(focused->metaObject()->className()), className) << describe(focused);
        EXPECT_EQ(focused->accessibleName(), name);
        EXPECT_TRUE(NativeFocusRing::of(focused) && NativeFocusRing::of(focused)->lit());
        EXPECT_TRUE(inView(r, focused, focused->rect()));
    }
}

// A page opened from the keyboard, or by Back, gives the keyboard to its own first control, the same with a notice
// banner shown or not: never to the banner's Dismiss below the column, where the next Space or Return would throw
// the warning away, nor to the toolbar.
TEST(NativeAccountsKeyboard, APageOpenedTakesTheKeyboardOnItsFirstControl) {
    const auto firstCard = [](KeyboardRig& r) {
        const QList<QWidget*> order = onScreenOrder(r.root.get());
        auto* home = r.page<NativeHomePage>();
        ASSERT_TRUE(home);
        const auto card = std::find_if(order.begin(), order.end(), [&](QWidget* w) { return home->isAncestorOf(w); });
        ASSERT_NE(card, order.end());
        (*card)->setFocus(Qt::TabFocusReason);
    };
    const struct Case {
        const char* name;
        AccountsRoute start;
        std::function<void(KeyboardRig&)> act;
        AccountsRoute to;
        bool byKey; // the keyboard is in use after, and the control shows its ring
    } cases[] = {
        {"Return on an account row", AccountsRoute::agent(QStringLiteral("claude")),
         [](KeyboardRig& r) {
             auto* agent = r.page<NativeAgentPage>();
             ASSERT_TRUE(agent && agent->accountRow(QStringLiteral("claude-personal")));
             agent->accountRow(QStringLiteral("claude-personal"))->setFocus(Qt::TabFocusReason);
             press(Qt::Key_Return);
         },
         AccountsRoute::account(QStringLiteral("claude-personal")), true},
        {"Ctrl+, on a card of the home page", AccountsRoute::home(),
         [&](KeyboardRig& r) {
             firstCard(r);
             press(Qt::Key_Comma, Qt::ControlModifier);
         },
         AccountsRoute::preferences(), true},
        {"Back clicked on the settings opened by Ctrl+,", AccountsRoute::home(),
         [&](KeyboardRig& r) {
             firstCard(r);
             press(Qt::Key_Comma, Qt::ControlModifier);
             ASSERT_EQ(r.store().route(), AccountsRoute::preferences());
             test::click(r.root->backButton());
         },
         AccountsRoute::home(), false},
    };
    for (const Case& c : cases) {
        for (const bool banner : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (banner ? ", under a banner" : ", no banner"));
            KeyboardRig r;
            r.openFromHome(c.start);
            if (banner) {
                r.store().show(QStringLiteral("Installation failed"), true);
                settle();
                ASSERT_TRUE(r.root->dismissButton()->isVisible());
            }
            c.act(r);
            ASSERT_EQ(r.store().route(), c.to);
            QWidget* page = r.root->page();
            ASSERT_TRUE(page);
            const QList<QWidget*> order = onScreenOrder(r.root.get());
            const auto first =
                std::find_if(order.begin(), order.end(), [&](QWidget* w) { return page->isAncestorOf(w); });
            ASSERT_NE(first, order.end()) << describe(order);
            QWidget* focused = QApplication::focusWidget();
            EXPECT_EQ(focused, *first) << describe(focused);
            EXPECT_EQ(focused && NativeFocusRing::of(focused) && NativeFocusRing::of(focused)->lit(), c.byKey);
            EXPECT_EQ(r.root->dismissButton()->isVisible(), banner) << "the banner stays";
        }
    }
}

// A switch pressed with the keyboard is disabled while its change runs, then made anew by the page it changed: the
// keyboard comes back to the new switch of the same name.
TEST(NativeAccountsKeyboard, ARotationSwitchMadeAnewKeepsTheKeyboard) {
    KeyboardRig r;
    r.go(AccountsRoute::preferences());
    auto* page = r.page<NativeSettingsPage>();
    ASSERT_TRUE(page);
    NativeSwitch* claude = page->rotationSwitches().value(0);
    ASSERT_TRUE(claude && claude->on());
    const QString name = claude->accessibleName();
    claude->setFocus(Qt::TabFocusReason);
    r.rig.transport->answer(200, QByteArray("{\"rotation\":{\"claude\":false,\"codex\":false}}"), 20ms);
    press(Qt::Key_Space);
    ASSERT_TRUE(r.store().busy());
    r.rig.passAnswerTime(30ms);
    settle();
    ASSERT_FALSE(r.store().busy());
    NativeSwitch* made = page->rotationSwitches().value(0);
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->on());
    EXPECT_EQ(QApplication::focusWidget(), made) << describe(QApplication::focusWidget());
    EXPECT_EQ(made->accessibleName(), name);
    EXPECT_TRUE(NativeFocusRing::of(made)->lit());
}

// Return on a focused control presses it, as Space does: a card of the home page, an account row, the back button.
TEST(NativeAccountsKeyboard, ReturnPressesTheFocusedButton) {
    const struct Case {
        const char* name;
        AccountsRoute from;
        std::function<QWidget*(KeyboardRig&)> control;
        AccountsRoute to;
    } cases[] = {
        {"a card of the home page", AccountsRoute::home(),
         [](KeyboardRig& r) -> QWidget* {
             auto* home = r.page<NativeHomePage>();
             return home ? home->card(QStringLiteral("codex")) : nullptr;
         },
         AccountsRoute::agent(QStringLiteral("codex"))},
        {"an account row", AccountsRoute::agent(QStringLiteral("claude")),
         [](KeyboardRig& r) -> QWidget* {
             auto* agent = r.page<NativeAgentPage>();
             return agent ? agent->accountRow(QStringLiteral("claude-personal")) : nullptr;
         },
         AccountsRoute::account(QStringLiteral("claude-personal"))},
        {"the back button", AccountsRoute::preferences(),
         [](KeyboardRig& r) -> QWidget* { return r.root->backButton(); }, AccountsRoute::home()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardRig r;
        r.openFromHome(c.from);
        QWidget* control = c.control(r);
        ASSERT_TRUE(control);
        control->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        EXPECT_EQ(r.store().route(), c.to);
    }
}

std::string describe(QAccessibleInterface* item) {
    return QStringLiteral("role %1 \"%2\" (%3)")
        .arg(int(item->role()))
        .arg(item->text(QAccessible::Name))
        .arg(item->object() ? QString::fromLatin1(item->object()->metaObject()->className()) : QStringLiteral("-"))
        .toStdString();
}

// Assistive technologies find a name for every control that takes the focus, in the page's language: what the
// control is for, never the value it holds (a drop-down list's chosen entry, a field's text); and roles that stay
// what they are when the rows of a long list are built; a switch is a checkable control with its state.
TEST(NativeAccountsKeyboard, EveryFocusableControlIsNamedAndKeepsItsRole) {
    for (const char* locale : {"en_US", "fr_FR"}) {
        SCOPED_TRACE(locale);
        KeyboardRig r(pageState(QString::fromLatin1(locale)), 600);
        for (const AccountsRoute& route :
             {AccountsRoute::home(), AccountsRoute::agent(QStringLiteral("claude")),
              AccountsRoute::account(QStringLiteral("claude-work")), AccountsRoute::preferences()}) {
            r.go(route);
            int focusable = 0;
            test::walkAccessible(QAccessible::queryAccessibleInterface(r.root.get()), [&](QAccessibleInterface* item) {
                const QAccessible::State state = item->state();
                if (!state.focusable || state.invisible)
                    return;
                ++focusable;
                EXPECT_TRUE(test::namedByItsLabel(item))
                    << describe(item) << ", value \"" << item->text(QAccessible::Value).toStdString() << "\"";
                // A shown part of a control stands where it is drawn; a hidden one is not told. (A picker's list is
                // its popup, told as collapsed.)
                if (item->role() == QAccessible::ComboBox)
                    return;
                for (int i = 0; i < item->childCount(); ++i)
                    if (QAccessibleInterface* part = item->child(i)) {
                        EXPECT_FALSE(part->state().invisible || part->rect().isEmpty())
                            << "a part of " << describe(item) << ": " << describe(part);
                    }
            });
            EXPECT_GT(focusable, 3);
        }
        auto* settings = r.page<NativeSettingsPage>();
        ASSERT_TRUE(settings);
        for (NativeSwitch* toggle : QList<NativeSwitch*>{settings->soundsSwitch(), settings->notifySwitch()}) {
            QAccessibleInterface* item = QAccessible::queryAccessibleInterface(toggle);
            EXPECT_EQ(item->role(), QAccessible::CheckBox);
            EXPECT_TRUE(item->state().checkable);
            EXPECT_EQ(bool(item->state().checked), toggle->on());
        }
        EXPECT_EQ(QAccessible::queryAccessibleInterface(settings->soundsSwitch())->text(QAccessible::Name),
                  QString::fromLatin1(locale) == u"fr_FR" ? QStringLiteral("Sons") : QStringLiteral("Sounds"));
        // The waiting alert's picker: its label as its name, the chosen delay as its value.
        const bool french = QString::fromLatin1(locale) == u"fr_FR";
        QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(settings->waitAlertPicker());
        EXPECT_EQ(picker->role(), QAccessible::ComboBox);
        EXPECT_EQ(picker->text(QAccessible::Name), french ? QStringLiteral("Signaler une session qui attend")
                                                          : QStringLiteral("Flag a session that waits"));
        EXPECT_EQ(picker->text(QAccessible::Value), settings->waitAlertPicker()->currentText());
        EXPECT_FALSE(picker->text(QAccessible::Value).isEmpty());

        // The rename sheet: its field is named for what it holds, its text is its value.
        r.go(AccountsRoute::account(QStringLiteral("claude-work")));
        auto* page = r.page<NativeAccountPage>();
        ASSERT_TRUE(page);
        page->act(NativeAccountMenuReading::Action::rename);
        settle();
        QPointer<NativeRenameSheet> sheet = r.root->window()->findChild<NativeRenameSheet*>();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(test::spinUntil([&] { return sheet->isVisible(); }, 2s));
        int sheetControls = 0;
        test::walkAccessible(QAccessible::queryAccessibleInterface(sheet.data()), [&](QAccessibleInterface* item) {
            if (!item->state().focusable || item->state().invisible)
                return;
            ++sheetControls;
            EXPECT_TRUE(test::namedByItsLabel(item))
                << describe(item) << ", value \"" << item->text(QAccessible::Value).toStdString() << "\"";
        });
        EXPECT_GE(sheetControls, 3) << "the field and two buttons";
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(sheet->field());
        EXPECT_EQ(field->text(QAccessible::Name),
                  french ? QStringLiteral("Nom du compte") : QStringLiteral("Account name"));
        EXPECT_EQ(field->text(QAccessible::Value), sheet->field()->text());
        sheet->reject();
        settle();
    }

    // A long list: every account is an item of it, built or not, of one role and one name.
    AccountsPageState many = pageState();
    const AccountView model = *many.view.account(QStringLiteral("claude-work"));
    many.view.rows.removeIf([](const AccountView& row) { return row.kind == u"claude"; });
    QList<QString> ids;
    for (int i = 0; i < 150; ++i) {
        AccountView row = model;
        row.id = QStringLiteral("claude-%1").arg(i);
        row.name = QStringLiteral("Account %1").arg(i);
        many.view.rows << row;
        ids << row.id;
    }
    (*many.view.offerByKind)[QStringLiteral("claude")].accountIds = ids;
    (*many.view.offerByKind)[QStringLiteral("claude")].total = 150;
    KeyboardRig r(many, 600);
    r.go(AccountsRoute::agent(QStringLiteral("claude")));
    auto* agent = r.page<NativeAgentPage>();
    ASSERT_TRUE(agent);
    ASSERT_LT(agent->builtAccounts(), 150);
    QAccessibleInterface* list = nullptr;
    test::walkAccessible(QAccessible::queryAccessibleInterface(r.root.get()), [&](QAccessibleInterface* item) {
        if (item->role() == QAccessible::List && item->childCount() == 150)
            list = item;
    });
    ASSERT_TRUE(list);
    const auto items = [&] {
        QList<std::pair<QAccessible::Role, QString>> out;
        for (int i = 0; i < list->childCount(); ++i)
            out << std::pair{list->child(i)->role(), list->child(i)->text(QAccessible::Name)};
        return out;
    };
    const auto before = items();
    QScrollBar* bar = r.root->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    ASSERT_EQ(agent->builtAccounts(), 150);
    EXPECT_EQ(items(), before);
    EXPECT_EQ(before.first().first, QAccessible::ListItem);
    EXPECT_EQ(before.last().second, QStringLiteral("Account 149"));
}

// A screen reader, reading the window over the accessibility bus as Orca does, hears the waiting alert's picker by
// its label and its chosen delay, which it finds as the picker's text and as the entry its list selects; another delay
// chosen with the keyboard is heard in its place.
TEST(NativeAccountsKeyboard, AScreenReaderHearsTheWaitAlertPickersLabelAndItsDelay) {
    if (test::shownPart() == u"settings") {
        KeyboardRig r(pageState(), 900);
        r.store().recordWaitAlert(5);
        r.go(AccountsRoute::preferences());
        auto* settings = r.page<NativeSettingsPage>();
        ASSERT_TRUE(settings);
        settings->waitAlertPicker()->setFocus(Qt::TabFocusReason);
        test::serveShown([](const QString&) { press(Qt::Key_Down); });
        return;
    }
    test::AccessibilityDesktop desktop;
    SHOW_OR_SKIP(desktop, QStringLiteral("settings"));
    test::expectOnePicker(desktop, QStringLiteral("Flag a session that waits"), QStringLiteral("After 5 min"));
    ASSERT_TRUE(desktop.ask(QStringLiteral("down"))) << desktop.failure().toStdString();
    test::expectOnePicker(desktop, QStringLiteral("Flag a session that waits"), QStringLiteral("After 15 min"));
}

// The ring of a focused home card stands around the card: what the card shows is drawn the same with it and without.
TEST(NativeAccountsKeyboard, AHomeCardsRingLeavesItsContentWhole) {
    KeyboardRig r(pageState(), 720);
    r.go(AccountsRoute::home());
    auto* home = r.page<NativeHomePage>();
    ASSERT_TRUE(home);
    NativeAgentCard* card = home->card(QStringLiteral("claude"));
    ASSERT_TRUE(card);
    const QRect at(card->mapTo(r.root.get(), QPoint(0, 0)), card->size());
    const QRect around = at.adjusted(-8, -8, 8, 8);
    const QImage unlit = r.root->grab(around).toImage();
    card->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    press(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), card);
    ASSERT_TRUE(NativeFocusRing::of(card)->lit());
    const QImage lit = r.root->grab(around).toImage();
    lit.save(test::outputPath(QStringLiteral("window3/home-card-focused.png")));
    const qreal scale = lit.devicePixelRatio();
    const QRect inside = QRect(QPoint(8, 8) * scale, at.size() * scale);
    EXPECT_EQ(lit.copy(inside), unlit.copy(inside)) << "the card's own pixels";
    EXPECT_NE(lit, unlit) << "the ring shows around it";
}

} // namespace
} // namespace ombrix
