#include "accounts/secondary/NativeComputersFlow.h"
#include "accounts/secondary/NativeLoginFlow.h"
#include "accounts/secondary/NativeReadyFlow.h"
#include "accounts/secondary/ui/NativeSecondaryView.h"
#include "accounts/window/ui/NativeAccountsRoot.h"

#include "accounts/service/AccountsStoreRig.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeSymbol.h"
#include "support/AccessibilityBus.h"
#include "support/TabStops.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

const QByteArray kComputers = R"({"daemon":{"up":true,"outdated":false},"computers":[)"
                              R"({"name":"atelier","machineId":"m1","reaches":true,"reached":true},)"
                              R"({"name":"loft","machineId":"m2","reaches":true,"reached":false}]})";

// What the service answers besides the sessions every reading holds.
struct FleetExtras {
    int moreHere = 0;           // sessions of this computer with nothing to press, which push the other's down
    QString without{};          // a session gone meanwhile
    bool newcomerAbove = false; // a session of the other computer that came meanwhile, listed before the others
    bool addressedHere = false; // a session of this computer whose title holds an address, with nothing to press
};

QByteArray fleetSession(const char* machine, const QString& sid, const char* state, const QString& title,
                        bool here = false) {
    return QStringLiteral(R"({"machine":"%1","kind":"codex","sid":"%2","lastActivityAt":0,"state":"%3",%4)"
                          R"("target":"%1/%2","title":"%5"})")
        .arg(QString::fromLatin1(machine), sid, QString::fromLatin1(state),
             here ? QStringLiteral(R"("here":true,)") : QString(), title)
        .toUtf8();
}

// The computers' sessions as the service gives them: this computer, "desk", and another one, "studio". Without the
// pull the service answers with what it last heard, the other computer as its last known state, whose rows offer no
// action until the pulled answer comes.
QByteArray fleetReading(bool pulled, const FleetExtras& extras = {}) {
    QByteArrayList sessions;
    if (extras.newcomerAbove)
        sessions << fleetSession("studio", QStringLiteral("s-0"), "open", QStringLiteral("Check the invoices"));
    sessions << fleetSession("studio", QStringLiteral("s-1"), "open", QStringLiteral("Tidy the ledger"))
             << fleetSession("studio", QStringLiteral("s-2"), "detached", QStringLiteral("Draft the release notes"))
             << fleetSession("desk", QStringLiteral("h-1"), "detached", QStringLiteral("Sort the inbox"), true);
    if (extras.addressedHere)
        sessions << fleetSession("desk", QStringLiteral("h-2"), "open", QStringLiteral("Answer ana@studio.example"),
                                 true);
    for (int n = 0; n < extras.moreHere; ++n)
        sessions << fleetSession("desk", QStringLiteral("o-%1").arg(n), "open",
                                 QStringLiteral("Read the chapter %1").arg(n + 1), true);
    sessions.removeIf([&](const QByteArray& session) {
        return !extras.without.isEmpty() && session.contains(("\"target\":\"" + extras.without + "\"").toUtf8());
    });
    return QByteArray(R"({"machines":[{"name":"desk","status":"online","here":true},)") +
           (pulled ? R"({"name":"studio","status":"online"}],)" : R"({"name":"studio","status":"cached"}],)") +
           R"("sessions":[)" + sessions.join(',') + R"(],"pulled":)" + (pulled ? "true}" : "false}");
}

// The popover as the program makes it, with the secondary screens, shown as a window that takes the keyboard and
// tall enough that no screen scrolls.
struct PopoverRig {
    test::StoreRig rig;
    std::unique_ptr<NativeAccountsRoot> root;

    explicit PopoverRig(const std::function<void(AccountsPageState&)>& edit = {}) {
        rig.attachWith(test::fixturePage(edit));
        NativeAccountsSlots views;
        views.secondary = [](AccountsStore& store) -> NativePage* { return new NativeSecondaryView(store); };
        root = std::make_unique<NativeAccountsRoot>(rig.store.get(), std::move(views));
        KitEnvironment::setReduceMotion(root.get(), true);
        root->resize(NativeAccountsRoot::kWidth, 1600);
    }
    void open(const AccountsRoute& route) {
        rig.store->showDesignRoute(route);
        root->show();
        root->activateWindow();
        EXPECT_TRUE(test::spinUntil([&] { return root->isActiveWindow(); }, 5s));
        test::drainEvents();
    }
    template <class T = QWidget>
    T* find(const QString& name) const {
        for (T* widget : root->findChildren<T*>(name))
            if (widget->isVisibleTo(root.get()))
                return widget;
        return nullptr;
    }
    // The control that takes the keyboard for the widget of that name (a disclosure's header).
    QWidget* control(const QString& name) const {
        QWidget* widget = find(name);
        if (widget && !(widget->focusPolicy() & Qt::TabFocus))
            for (QWidget* part : widget->findChildren<QWidget*>())
                if (part->focusPolicy() & Qt::TabFocus)
                    return part;
        return widget;
    }
};

void pressKey(int key) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_TRUE(to);
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QCoreApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QCoreApplication::sendEvent(to, &up);
    test::drainEvents();
}

// Two terminals, the one chosen first named apart from the picker's label ("Terminal"), so that a picker named by its
// chosen entry shows.
void twoTerminals(AccountsPageState& page) {
    page.terminals = page.terminals->mid(0, 2);
    (*page.terminals)[0].name = QStringLiteral("Harbour Console");
}

void clickNamed(PopoverRig& r, const char* name) {
    qobject_cast<QAbstractButton*>(r.control(QString::fromLatin1(name)))->click();
    test::drainEvents();
}

// The screens as the user reaches them.
void openKinds(PopoverRig& r) { r.open(AccountsRoute::add()); }
void openSignIn(PopoverRig& r) {
    r.rig.store->setLoginKind(QStringLiteral("codex"));
    r.open(AccountsRoute::add());
}
void openOtherMethods(PopoverRig& r) {
    openSignIn(r);
    clickNamed(r, "otherMethods");
}
void openComputers(PopoverRig& r) {
    for (int load = 0; load < 3; ++load)
        r.rig.transport->answer(200, kComputers);
    r.open(AccountsRoute::computers());
}
void openLinking(PopoverRig& r) {
    openComputers(r);
    clickNamed(r, "linkAComputer");
}
void openJoining(PopoverRig& r) {
    openLinking(r);
    clickNamed(r, "alreadyHaveLink");
}
// Loaded once plain and once pulled; another such pair waits for a refresh.
void openFleet(PopoverRig& r) {
    for (int load = 0; load < 2; ++load) {
        r.rig.transport->answer(200, fleetReading(false));
        r.rig.transport->answer(200, fleetReading(true));
    }
    r.open(AccountsRoute::fleet());
}

void openReadiness(PopoverRig& r) {
    for (int load = 0; load < 3; ++load)
        r.rig.transport->answer(200, R"({"missing":[{"need":"git"},{"need":"account"}]})");
    r.open(AccountsRoute::ready());
}

struct ScreenCase {
    const char* name;
    std::function<void(AccountsPageState&)> edit;
    std::function<void(PopoverRig&)> open;
    QStringList stops; // named controls the walk must reach
};

const QList<ScreenCase>& screenCases() {
    static const QList<ScreenCase> cases = {
        {"add account", {}, openKinds, {"kind:claude", "kind:codex"}},
        {"sign-in with other methods open",
         twoTerminals,
         openOtherMethods,
         {"signIn", "signInWithCode", "terminalPicker", "openInTerminal", "otherCopyCommand"}},
        {"linked computers", {}, openComputers, {"menu", "linkAComputer"}},
        {"linking a computer", {}, openLinking, {"alreadyHaveLink", "backToComputers"}},
        {"pasting a link", {}, openJoining, {"pasted"}},
        {"computers' sessions", {}, openFleet, {"refresh", "primary"}},
        {"this computer's readiness", {}, openReadiness, {"prominent", "button"}},
    };
    return cases;
}

// Tab goes round each secondary screen from control to control, each showing its ring and named for assistive
// technologies; a row that takes the keyboard and draws nothing of it, or a button as tight as its title without a
// ring, would leave the user pressing what they cannot see.
TEST(SecondaryKeyboard, TabStopsOnlyOnControlsThatShowTheirRing) {
    for (const ScreenCase& screen : screenCases()) {
        SCOPED_TRACE(screen.name);
        PopoverRig r(screen.edit);
        screen.open(r);
        QWidget* first = r.control(screen.stops.first());
        ASSERT_TRUE(first);
        first->setFocus(Qt::TabFocusReason);
        const test::TabWalk walk = test::walkTab();
        ASSERT_FALSE(walk.stops.isEmpty());
        EXPECT_EQ(walk.stops.last(), first)
            << "the walk comes back where it began: " << test::stopName(walk.stops.last());
        EXPECT_EQ(walk.unseen, QStringList());
        EXPECT_EQ(walk.unnamed, QStringList());
        const QStringList reached = walk.names();
        for (const QString& stop : screen.stops)
            EXPECT_TRUE(reached.contains(stop))
                << stop.toStdString() << " is no stop; reached " << reached.join(QStringLiteral(", ")).toStdString();
    }
}

// A key pressed on a control of a screen that the press builds anew leaves the keyboard on that control's like in the
// new screen, its ring showing, or, where the control went, on the first control of the new screen; never on the
// header's back button far from where the user was.
TEST(SecondaryKeyboard, APressThatRebuildsTheScreenKeepsTheKeyboardInPlace) {
    const struct Case {
        const char* name;
        std::function<void(PopoverRig&)> open;
        const char* pressed; // the control the keyboard is on
        int key;
        std::function<bool(PopoverRig&)> done; // the press did its work
        const char* after;                     // the control that then holds the keyboard
    } cases[] = {
        {"Other methods opened with Space", openSignIn, "otherMethods", Qt::Key_Space,
         [](PopoverRig& r) { return r.find("signInWithCode") != nullptr; }, "otherMethods"},
        {"Other methods closed with Return", openOtherMethods, "otherMethods", Qt::Key_Return,
         [](PopoverRig& r) { return r.find("signInWithCode") == nullptr; }, "otherMethods"},
        {"Sign in pressed with Return, the screen disabled until the service answers",
         [](PopoverRig& r) {
             r.rig.transport->answer(200, R"({"ok":true,"ticket":"t1","state":{"phase":"waiting"}})");
             openSignIn(r);
         },
         "signIn", Qt::Key_Return, [](PopoverRig& r) { return r.find("cancel") != nullptr; }, "cancel"},
        {"a kind chosen with Return", openKinds, "kind:codex", Qt::Key_Return,
         [](PopoverRig& r) { return r.find("kindName") != nullptr; }, "signIn"},
        {"a kind chosen with Space", openKinds, "kind:claude", Qt::Key_Space,
         [](PopoverRig& r) { return r.find("kindName") != nullptr; }, "signIn"},
        {"the computers' sessions refreshed", openFleet, "refresh", Qt::Key_Space,
         [](PopoverRig& r) { return r.rig.paths().count(QStringLiteral("/api/accounts/fleet")) >= 3; }, "refresh"},
        {"back to the computers", openLinking, "backToComputers", Qt::Key_Return,
         [](PopoverRig& r) { return r.find("linkAComputer") != nullptr; }, "menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PopoverRig r;
        c.open(r);
        QWidget* pressed = r.control(QString::fromLatin1(c.pressed));
        ASSERT_TRUE(pressed);
        // Reached with the keyboard, as the user does.
        pressed->setFocus(Qt::TabFocusReason);
        test::pressTab();
        test::pressTab(true);
        ASSERT_EQ(QApplication::focusWidget(), pressed) << test::stopName(QApplication::focusWidget());
        pressKey(c.key);
        EXPECT_TRUE(c.done(r));
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, r.control(QString::fromLatin1(c.after))) << test::stopName(focused);
        EXPECT_TRUE(focused && focused->isVisible() && test::showsFocus(focused)) << test::stopName(focused);
    }
}

// Back from a screen by its key, the screen opened from an agent page's toolbar, gives the keyboard to the first
// control of the page it comes back to, the same under a notice banner or not: never to the banner's Dismiss, where
// the next Space would throw the warning away, nor to the toolbar's Back.
TEST(SecondaryKeyboard, BackFromAScreenGivesTheKeyboardToThePagesFirstControl) {
    for (const bool banner : {false, true}) {
        SCOPED_TRACE(banner ? "under a banner" : "no banner");
        PopoverRig r;
        const AccountsRoute agent = AccountsRoute::agent(QStringLiteral("claude"));
        r.open(agent);
        r.root->optionsButton()->setFocus(Qt::TabFocusReason);
        r.rig.store->push(AccountsRoute::add());
        test::drainEvents();
        if (banner) {
            r.rig.store->show(QStringLiteral("Installation failed"), true);
            test::drainEvents();
            ASSERT_TRUE(r.root->dismissButton()->isVisible());
        }
        QWidget* kind = r.control(QStringLiteral("kind:codex"));
        ASSERT_TRUE(kind);
        kind->setFocus(Qt::TabFocusReason);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_BracketLeft, Qt::ControlModifier);
        QCoreApplication::sendEvent(kind, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_BracketLeft, Qt::ControlModifier);
        QCoreApplication::sendEvent(QApplication::focusWidget(), &up);
        test::drainEvents();
        ASSERT_EQ(r.rig.store->route(), agent);
        // The page's first control on screen: the top one, the leftmost of a line.
        QWidget* page = r.root->page();
        ASSERT_TRUE(page);
        QWidget* first = nullptr;
        QPoint firstAt;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled())
                continue;
            const QPoint at = w->mapTo(r.root.get(), QPoint(0, 0));
            if (!first || at.y() < firstAt.y() || (at.y() == firstAt.y() && at.x() < firstAt.x())) {
                first = w;
                firstAt = at;
            }
        }
        ASSERT_TRUE(first);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, first) << test::stopName(focused);
        EXPECT_TRUE(focused && test::showsFocus(focused)) << test::stopName(focused);
    }
}

// Assistive technologies read the screens as plain text, in either language: what describes a control or a text is its
// tooltip's text, never the markup that keeps the tooltip on one line; a row's menu (⋯) is described as the actions
// for what the row names.
TEST(SecondaryKeyboard, AssistiveTechnologiesReadTheScreensAsPlainText) {
    for (const char* locale : {"en_US", "fr_FR"}) {
        const bool french = QString::fromLatin1(locale) == u"fr_FR";
        for (const ScreenCase& screen : screenCases()) {
            SCOPED_TRACE(std::string(screen.name) + ", " + locale);
            PopoverRig r([&](AccountsPageState& page) {
                page.locale = QString::fromLatin1(locale);
                if (screen.edit)
                    screen.edit(page);
            });
            screen.open(r);
            int menus = 0;
            test::walkAccessible(QAccessible::queryAccessibleInterface(r.root.get()), [&](QAccessibleInterface* item) {
                const QString name = item->text(QAccessible::Name);
                const QString description = item->text(QAccessible::Description);
                EXPECT_FALSE(name.contains(u'<') || description.contains(u'<'))
                    << "name \"" << name.toStdString() << "\", description \"" << description.toStdString() << '"';
                auto* menu = qobject_cast<QWidget*>(item->object());
                if (!menu || menu->objectName() != u"menu" || !menu->isVisibleTo(r.root.get()))
                    return;
                ++menus;
                // What the row names: a session's title, a computer's name.
                const QLabel* named = menu->parentWidget()->findChild<QLabel*>(QStringLiteral("title"));
                if (!named)
                    named = menu->parentWidget()->findChild<QLabel*>(QStringLiteral("name"));
                ASSERT_TRUE(named);
                EXPECT_EQ(description,
                          (french ? QStringLiteral("Actions sur ") : QStringLiteral("Actions for ")) + named->text());
            });
            if (screen.stops.contains(QStringLiteral("menu"))) {
                EXPECT_GE(menus, 2);
            }
        }
    }
}

// The popover closed by a launch and opened by the next, as a user launching from a terminal meets it: hidden, the
// keyboard with the terminal, shown again with its ring, as a launch asks from the keyboard, and given the keyboard by
// the window manager a moment later. `whileClosed` runs while it is closed, `beforeTheKeyboard` once it shows and
// before it has the keyboard.
void relaunch(PopoverRig& r, const std::function<void()>& whileClosed, const std::function<void()>& beforeTheKeyboard) {
    r.root->hide();
    QWidget terminal;
    terminal.resize(200, 100);
    terminal.show();
    terminal.activateWindow();
    EXPECT_TRUE(test::spinUntil([&] { return terminal.isActiveWindow(); }, 5s));
    if (whileClosed)
        whileClosed();
    test::drainEvents();
    NativeFocusRing::opensFromKeyboard(r.root.get());
    r.root->show();
    if (beforeTheKeyboard)
        beforeTheKeyboard();
    r.root->activateWindow();
    EXPECT_TRUE(test::spinUntil([&] { return r.root->isActiveWindow(); }, 5s));
    test::drainEvents();
}

// A launch while the popover is closed, as the program makes it: the route opened again, which builds afresh a screen
// that holds no work of the user's, and its first answer asked for before the popover shows.
void launchAgain(PopoverRig& r) {
    r.root->reopen();
    r.root->prefetch();
}

// The screen of the secondary view shown now.
NativePage* shownScreen(const PopoverRig& r) {
    const auto* secondary = r.root->findChild<NativeSecondaryView*>();
    return secondary ? secondary->screen() : nullptr;
}

// Whether `widget` shows whole in the window's scrolling view.
bool inSight(const PopoverRig& r, const QWidget* widget) {
    const QWidget* viewport = r.root->scrollArea()->viewport();
    if (!viewport->isAncestorOf(widget))
        return false; // the toolbar's, the banner's
    return viewport->rect().contains(QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size()));
}

// A launch that opens the computers' sessions again, after the keyboard was on a control of a row (Reopen, Open here,
// a row's ⋯), finds the keyboard on that control of the row that shows the same session, ringed and in sight, when
// the screen made its rows anew: for the pulled reading that follows each showing, in which another computer offers
// its rows' actions only once it has answered again; for a fresh reading, whether it came while the popover was
// closed or as it showed, before it had the keyboard; with the page scrolled down to the row, and a session come
// above it meanwhile; and when the launch built the screen afresh, as it does a screen that holds no work. Where the
// row went, on the screen's first control, scrolled into sight. Never on the next control after the rows, the
// banner's Dismiss when a notice shows, where the next Space would throw the warning away, nor the toolbar's Back.
TEST(SecondaryKeyboard, ALaunchGivesTheKeyboardBackToTheRowsButtonItWasOn) {
    enum class When { nothingRead, whileClosed, beforeTheKeyboard, builtAfresh };
    const struct Case {
        const char* name;
        When when;
        const char* row;     // the row's session
        const char* control; // the row's control the keyboard is on
        bool scrolled;       // this computer's many sessions push the other's below the view
        FleetExtras after;   // what the screen reads as it shows again
        bool rowStays;
    } cases[] = {
        {"the page read again while the popover was closed", When::whileClosed, "desk/h-1", "primary", false, {},
         true},
        {"the page read again as the popover shows", When::beforeTheKeyboard, "desk/h-1", "primary", false, {}, true},
        {"the sessions read again without that row", When::whileClosed, "desk/h-1", "primary", false,
         {.without = QStringLiteral("desk/h-1")}, false},
        {"another computer's Open here, the popover only closed and opened", When::nothingRead, "studio/s-1",
         "primary", false, {}, true},
        {"another computer's Open here, the page scrolled, read again as the popover shows", When::beforeTheKeyboard,
         "studio/s-2", "primary", true, {.moreHere = 8}, true},
        {"another computer's ⋯, the page scrolled, read again while the popover was closed", When::whileClosed,
         "studio/s-2", "menu", true, {.moreHere = 8}, true},
        {"another computer's Open here, the page scrolled, a session come above it", When::nothingRead, "studio/s-2",
         "primary", true, {.moreHere = 8, .newcomerAbove = true}, true},
        {"another computer's row gone, the page scrolled", When::whileClosed, "studio/s-2", "primary", true,
         {.moreHere = 8, .without = QStringLiteral("studio/s-2")}, false},
        {"the screen built afresh", When::builtAfresh, "desk/h-1", "primary", false, {}, true},
        {"the screen built afresh without that row", When::builtAfresh, "desk/h-1", "primary", false,
         {.without = QStringLiteral("desk/h-1")}, false},
        {"another computer's ⋯, the page scrolled, built afresh", When::builtAfresh, "studio/s-2", "menu", true,
         {.moreHere = 8}, true},
        {"another computer's Open here, scrolled, built afresh, a session above", When::builtAfresh, "studio/s-2",
         "primary", true, {.moreHere = 8, .newcomerAbove = true}, true},
        {"another computer's row gone, the page scrolled, built afresh", When::builtAfresh, "studio/s-2", "primary",
         true, {.moreHere = 8, .without = QStringLiteral("studio/s-2")}, false},
    };
    for (const Case& c : cases) {
        for (const bool banner : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (banner ? ", under a banner" : ", no banner"));
            PopoverRig r;
            const int moreHere = c.scrolled ? c.after.moreHere : 0;
            for (int load = 0; load < 2; ++load)
                r.rig.transport->answer(200, fleetReading(load > 0, {.moreHere = moreHere}));
            if (c.scrolled)
                r.root->resize(NativeAccountsRoot::kWidth, 520);
            r.open(AccountsRoute::fleet());
            if (banner) {
                r.rig.store->show(QStringLiteral("Installation failed"), true);
                test::drainEvents();
                ASSERT_TRUE(r.root->dismissButton()->isVisible());
            }
            const auto control = [&]() -> QWidget* {
                QWidget* row = r.find(QStringLiteral("session:") + QString::fromLatin1(c.row));
                return row ? row->findChild<QWidget*>(QString::fromLatin1(c.control)) : nullptr;
            };
            ASSERT_TRUE(control());
            // Reached with the keyboard, as the user does, which scrolls the page down to it.
            control()->setFocus(Qt::TabFocusReason);
            test::pressTab();
            test::pressTab(true);
            ASSERT_EQ(QApplication::focusWidget(), control()) << test::stopName(QApplication::focusWidget());
            ASSERT_TRUE(inSight(r, control()));
            if (c.scrolled) {
                ASSERT_FALSE(inSight(r, r.control(QStringLiteral("refresh")))) << "the page is scrolled";
            }
            // What the screen reads as it shows again: the last known state, then the pulled one.
            for (int load = 0; load < 2; ++load)
                r.rig.transport->answer(200, fleetReading(load > 0, c.after));
            const auto readings = [&] { return r.rig.paths().count(QStringLiteral("/api/accounts/fleet")); };
            const qsizetype before = readings();
            // A page read anew makes the screen's rows anew.
            const auto readAgain = [&] { r.rig.store->setState(*r.rig.store->state()); };
            const QPointer<NativePage> earlier = shownScreen(r);
            std::function<void()> whileClosed;
            if (c.when == When::whileClosed)
                whileClosed = readAgain;
            else if (c.when == When::builtAfresh)
                whileClosed = [&] { launchAgain(r); };
            relaunch(r, whileClosed, c.when == When::beforeTheKeyboard ? std::function<void()>(readAgain) : nullptr);
            EXPECT_EQ(shownScreen(r) != earlier, c.when == When::builtAfresh) << "the screen built afresh or not";
            ASSERT_TRUE(
                test::spinUntil([&] { return readings() == before + 2 && !r.find(QStringLiteral("checking")); }, 5s))
                << "the pulled reading shows";
            test::drainEvents();
            QWidget* expected = c.rowStays ? control() : r.control(QStringLiteral("refresh"));
            ASSERT_TRUE(expected);
            QWidget* focused = QApplication::focusWidget();
            EXPECT_EQ(focused, expected) << test::stopName(focused);
            EXPECT_TRUE(focused && focused->isVisible() && test::showsFocus(focused)) << test::stopName(focused);
            EXPECT_TRUE(focused && inSight(r, focused)) << test::stopName(focused) << " is out of sight";
            EXPECT_EQ(r.root->dismissButton()->isVisible(), banner) << "the banner stays";
        }
    }
}

// A launch that builds afresh the screen the keyboard was on, a screen that holds no work of the user's, gives the
// keyboard back to the control it was on, by its row and its name, on each of the other secondary screens, once the
// screen shows it again; to the screen's first control where it went. To the toolbar's Back only where the screen is
// left with no control at all, rather than to the screen itself, where no ring shows and a screen reader says nothing.
TEST(SecondaryKeyboard, ALaunchThatBuildsTheScreenAfreshGivesTheKeyboardBackToItsControl) {
    const QByteArray oneComputer = R"({"daemon":{"up":true,"outdated":false},"computers":[)"
                                   R"({"name":"atelier","machineId":"m1","reaches":true,"reached":true}]})";
    const QByteArray twoNeeds = R"({"missing":[{"need":"git"},{"need":"account"}]})";
    const struct Case {
        const char* name;
        AccountsRoute route;
        QByteArrayList first; // what the screen reads at its first showing, one answer a reading
        QByteArray again;     // what it reads, however often, once the launch built it afresh
        const char* row;      // the row of the control, or none
        const char* control;
        const char* afterRow; // where the keyboard then is
        const char* after;
        bool back = false; // the keyboard then is on the toolbar's Back
    } cases[] = {
        {"the computers, a row's ⋯",
         AccountsRoute::computers(),
         {kComputers},
         kComputers,
         "computer:m2",
         "menu",
         "computer:m2",
         "menu"},
        {"the computers, a row's ⋯, the row gone",
         AccountsRoute::computers(),
         {kComputers},
         oneComputer,
         "computer:m2",
         "menu",
         "computer:m1",
         "menu"},
        {"the computers, Link a computer",
         AccountsRoute::computers(),
         {kComputers},
         kComputers,
         nullptr,
         "linkAComputer",
         nullptr,
         "linkAComputer"},
        {"the kinds of account", AccountsRoute::add(), {}, {}, nullptr, "kind:codex", nullptr, "kind:codex"},
        // The readiness reads again as the application becomes active.
        {"the readiness, a second row's button",
         AccountsRoute::ready(),
         {twoNeeds, twoNeeds, twoNeeds},
         twoNeeds,
         "need:account",
         "button",
         "need:account",
         "button"},
        {"the readiness, a second row's button, only a need without a button left",
         AccountsRoute::ready(),
         {twoNeeds},
         R"({"missing":[{"need":"keychain"}]})",
         "need:account",
         "button",
         nullptr,
         nullptr,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PopoverRig r;
        for (const QByteArray& reading : c.first)
            r.rig.transport->answer(200, reading);
        r.open(c.route);
        const auto control = [&](const char* row, const char* name) -> QWidget* {
            if (!row)
                return r.control(QString::fromLatin1(name));
            QWidget* shown = r.find(QString::fromLatin1(row));
            return shown ? shown->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
        };
        QWidget* pressed = control(c.row, c.control);
        ASSERT_TRUE(pressed);
        // Reached with the keyboard, as the user does.
        pressed->setFocus(Qt::TabFocusReason);
        test::pressTab();
        test::pressTab(true);
        ASSERT_EQ(QApplication::focusWidget(), pressed) << test::stopName(QApplication::focusWidget());
        const QPointer<NativePage> earlier = shownScreen(r);
        relaunch(
            r,
            [&] {
                for (int load = 0; load < 3 && !c.again.isEmpty(); ++load)
                    r.rig.transport->answer(200, c.again);
                launchAgain(r);
            },
            nullptr);
        ASSERT_TRUE(shownScreen(r) && shownScreen(r) != earlier) << "the screen was not built afresh";
        ASSERT_TRUE(test::spinUntil([&] { return !shownScreen(r)->awaiting(); }, 5s));
        test::drainEvents();
        QWidget* expected = c.back ? r.root->backButton() : control(c.afterRow, c.after);
        ASSERT_TRUE(expected);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, expected) << test::stopName(focused);
        EXPECT_TRUE(focused && focused->isVisible() && test::showsFocus(focused)) << test::stopName(focused);
        if (!c.back) {
            EXPECT_TRUE(focused && inSight(r, focused)) << test::stopName(focused) << " is out of sight";
        }
    }
}

// The keyboard's moves while it lives, as the application tells them: from the widget that had it to the one that has
// it, each named as it was at that moment.
class KeyboardMoves {
public:
    struct Move {
        QPointer<QWidget> from;
        QPointer<QWidget> to;
        std::string toName;
        bool toNothing; // a screen itself, or no widget: nothing a screen reader can name
    };

    KeyboardMoves() {
        m_connection = QObject::connect(qApp, &QApplication::focusChanged, [this](QWidget* from, QWidget* to) {
            m_moves.append({from, to, test::stopName(to), !to || qobject_cast<NativePage*>(to)});
        });
    }
    ~KeyboardMoves() { QObject::disconnect(m_connection); }
    KeyboardMoves(const KeyboardMoves&) = delete;
    KeyboardMoves& operator=(const KeyboardMoves&) = delete;

    const QList<Move>& moves() const { return m_moves; }
    std::string said() const {
        std::string out;
        for (const Move& move : m_moves)
            out += " -> " + move.toName;
        return out.empty() ? " none" : out;
    }

private:
    QMetaObject::Connection m_connection;
    QList<Move> m_moves;
};

// The page as the store's read every 15 seconds brings it: read a quarter-minute after the one held, its accounts read
// again, and otherwise what `edit` makes of it.
void readPageAgain(PopoverRig& r, const std::function<void(AccountsPageState&)>& edit = {}) {
    AccountsPageState page = *r.rig.store->state();
    page.view.at += 15'000;
    for (AccountView& row : page.view.rows)
        row.readAt = page.view.at;
    if (edit)
        edit(page);
    r.rig.store->setState(page);
    test::drainEvents();
}

void hideAddresses(AccountsPageState& page) { page.emailsHidden = true; }

// The screen's own next reading, asked once `pause` has passed on the store's clock: `reading` is what it answers.
void readScreenAgain(PopoverRig& r, std::chrono::milliseconds pause, const QByteArray& reading) {
    r.rig.transport->answer(200, reading);
    const qsizetype asked = r.rig.transport->requests().size();
    r.rig.clock->advance(pause);
    ASSERT_TRUE(test::spinUntil([&] { return r.rig.transport->requests().size() > asked; }, 5s)) << "nothing asked";
    test::drainEvents();
}

// Shows the screen with `open` and waits until it has asked for every answer given in for its showing.
void openAnswered(PopoverRig& r, const QByteArrayList& answers, const std::function<void(PopoverRig&)>& open) {
    for (const QByteArray& answer : answers)
        r.rig.transport->answer(200, answer);
    open(r);
    ASSERT_TRUE(test::spinUntil([&] { return r.rig.transport->queued() == 0; }, 5s))
        << r.rig.transport->queued() << " answers never asked for";
    test::drainEvents();
}

// Whether `widget` and those inside it show the sample address whole anywhere, in a text or a tooltip.
bool showsAddress(const QWidget* widget) {
    const QString address = QStringLiteral("ana@studio.example");
    if (!widget)
        return false;
    QList<const QWidget*> all{widget};
    for (const QWidget* inside : widget->findChildren<QWidget*>())
        all << inside;
    for (const QWidget* one : all) {
        const auto* label = qobject_cast<const QLabel*>(one);
        if (one->toolTip().contains(address) || (label && label->text().contains(address)))
            return true;
    }
    return false;
}

// A screen read again while the keyboard stands on one of its controls, as the store reads the page every 15 seconds
// and a screen that waits on the service asks again: a reading that brings nothing new changes nothing on the screen,
// so the control keeps the keyboard and a screen reader hears nothing; one that changes another part of the screen
// hands the keyboard, in one step, from the control to its like in what the screen shows now, or keeps it on the
// control where the screen keeps the control (a field being typed in); one that takes the control away hands it, in
// one step, to the screen's first control. Never to the screen itself, an object without a name for a screen reader to
// say, before it comes back.
TEST(SecondaryKeyboard, AReadingOfTheScreenLeavesTheKeyboardOnItsControl) {
    const QByteArray addressedComputer = R"({"daemon":{"up":true,"outdated":false},"computers":[)"
                                         R"({"name":"ana@studio.example","machineId":"m1","reaches":true,)"
                                         R"("reached":true},{"name":"loft","machineId":"m2","reaches":true,)"
                                         R"("reached":false}]})";
    const QByteArray twoNeeds = R"({"missing":[{"need":"git"},{"need":"account","kind":"codex"}]})";
    const QByteArray threeNeeds =
        R"({"missing":[{"need":"git"},{"need":"account","kind":"codex"},{"need":"keychain"}]})";
    const QByteArray offered = R"({"phase":"offering","link":"ombrix-link://sample-pair"})";
    const auto fleet = [](PopoverRig& r) {
        openAnswered(r, {fleetReading(false, {.addressedHere = true}), fleetReading(true, {.addressedHere = true})},
                     [](PopoverRig& shown) { shown.open(AccountsRoute::fleet()); });
    };
    const auto pageAgain = [](PopoverRig& r, bool change) { readPageAgain(r, change ? hideAddresses : nullptr); };
    const auto readiness = [&](PopoverRig& r) {
        openAnswered(r, {twoNeeds}, [](PopoverRig& shown) { shown.open(AccountsRoute::ready()); });
    };
    // The readiness read again a minute later, with the page: the same list, or `changed`.
    const auto readinessAgain = [&](const QByteArray& changed) {
        return [&twoNeeds, changed](PopoverRig& r, bool change) {
            readPageAgain(r);
            readScreenAgain(r, NativeReadyFlow::kReloadInterval, change ? changed : twoNeeds);
        };
    };
    const struct Case {
        const char* name;
        std::function<void(PopoverRig&)> open;
        const char* row; // the row of the control, or none
        const char* control;
        // Reads the screen again: the same as before, or with another part of the screen changed.
        std::function<void(PopoverRig&, bool change)> readAgain;
        std::function<bool(PopoverRig&)> changed; // the changed reading shows
        // Where the changed reading leaves the keyboard when the control went with it: its neighbour.
        const char* afterRow = nullptr;
        const char* after = nullptr;
    } cases[] = {
        {"the computers' sessions, another computer's ⋯", fleet, "session:studio/s-2", "menu", pageAgain,
         [](PopoverRig& r) {
             return !showsAddress(r.find(QStringLiteral("session:desk/h-2"))) &&
                    r.find(QStringLiteral("session:desk/h-2"));
         }},
        {"the computers' sessions, this computer's Reopen", fleet, "session:desk/h-1", "primary", pageAgain,
         [](PopoverRig& r) {
             return !showsAddress(r.find(QStringLiteral("session:desk/h-2"))) &&
                    r.find(QStringLiteral("session:desk/h-2"));
         }},
        {"the linked computers, a row's ⋯",
         [&](PopoverRig& r) {
             openAnswered(r, {addressedComputer}, [](PopoverRig& shown) { shown.open(AccountsRoute::computers()); });
         },
         "computer:m2", "menu", pageAgain,
         [](PopoverRig& r) {
             return !showsAddress(r.find(QStringLiteral("computer:m1"))) && r.find(QStringLiteral("computer:m1"));
         }},
        {"the kinds of account, the first", openKinds, nullptr, "kind:claude", pageAgain,
         [](PopoverRig& r) {
             return !showsAddress(r.find(QStringLiteral("kind:codex"))) && r.find(QStringLiteral("kind:codex"));
         }},
        {"a sign-in awaited, Cancel",
         [](PopoverRig& r) {
             openAnswered(r, {R"({"ok":true,"ticket":"t1","state":{"phase":"waiting"}})"}, [](PopoverRig& shown) {
                 openSignIn(shown);
                 clickNamed(shown, "signIn");
             });
         },
         nullptr, "cancel",
         [](PopoverRig& r, bool change) {
             readPageAgain(r);
             readScreenAgain(r, NativeLoginFlow::kPollInterval,
                             change ? R"({"phase":"waiting","command":"ombrix login codex"})"
                                    : R"({"phase":"waiting"})");
         },
         [](PopoverRig& r) { return r.find(QStringLiteral("command")) != nullptr; }},
        {"a link offered, Copy link",
         [&](PopoverRig& r) {
             openAnswered(r, {kComputers, R"({"ok":true,"ticket":"t1","state":)" + offered + "}"},
                          [](PopoverRig& shown) {
                              shown.open(AccountsRoute::computers());
                              clickNamed(shown, "linkAComputer");
                              clickNamed(shown, "createLink");
                          });
         },
         nullptr, "copyLink",
         [&](PopoverRig& r, bool change) {
             readPageAgain(r);
             QByteArray reading = offered;
             if (change)
                 reading.replace("}", R"(,"expiresAt":1765707200000})");
             readScreenAgain(r, NativeComputersFlow::kPollInterval, reading);
         },
         [](PopoverRig& r) { return r.find(QStringLiteral("expiry")) != nullptr; }},
        {"the readiness, a second row's button", readiness, "need:account", "button", readinessAgain(threeNeeds),
         [](PopoverRig& r) { return r.find(QStringLiteral("need:keychain")) != nullptr; }},
        {"the readiness, a second row's button, the row gone", readiness, "need:account", "button",
         readinessAgain(R"({"missing":[{"need":"git"}]})"),
         [](PopoverRig& r) { return r.find(QStringLiteral("need:account")) == nullptr; }, "need:git", "prominent"},
        {"a link being pasted, the field",
         [](PopoverRig& r) {
             openJoining(r);
             QWidget* field = r.control(QStringLiteral("pasted"));
             ASSERT_TRUE(field);
             field->setFocus(Qt::TabFocusReason);
             for (const QChar typed : QStringLiteral("ombrix-link://sample")) {
                 QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(typed));
                 QCoreApplication::sendEvent(field, &key);
             }
             test::drainEvents();
         },
         nullptr, "pasted",
         [](PopoverRig& r, bool change) {
             readPageAgain(r, [&](AccountsPageState& page) {
                 if (change)
                     page.locale = QStringLiteral("en_US");
             });
         },
         [](PopoverRig& r) {
             const auto* join = qobject_cast<QAbstractButton*>(r.find(QStringLiteral("join")));
             return join && join->text() == u"Link";
         }},
    };
    for (const Case& c : cases) {
        for (const bool change : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (change ? ", another part changed" : ", nothing new"));
            PopoverRig r;
            c.open(r);
            const auto control = [&]() -> QWidget* {
                if (!c.row)
                    return r.control(QString::fromLatin1(c.control));
                QWidget* row = r.find(QString::fromLatin1(c.row));
                return row ? row->findChild<QWidget*>(QString::fromLatin1(c.control)) : nullptr;
            };
            const QPointer<QWidget> before = control();
            ASSERT_TRUE(before);
            // Reached with the keyboard, as the user does.
            before->setFocus(Qt::TabFocusReason);
            test::pressTab();
            test::pressTab(true);
            ASSERT_EQ(QApplication::focusWidget(), before.data()) << test::stopName(QApplication::focusWidget());
            ASSERT_FALSE(c.changed(r)) << "changed before the reading";
            const KeyboardMoves moves;
            c.readAgain(r, change);
            ASSERT_EQ(c.changed(r), change) << "the reading shows";
            QWidget* after = control();
            if (change && c.after) {
                QWidget* row = c.afterRow ? r.find(QString::fromLatin1(c.afterRow)) : nullptr;
                after = row ? row->findChild<QWidget*>(QString::fromLatin1(c.after))
                            : r.control(QString::fromLatin1(c.after));
            }
            ASSERT_TRUE(after);
            EXPECT_EQ(QApplication::focusWidget(), after) << test::stopName(QApplication::focusWidget());
            EXPECT_TRUE(test::showsFocus(after)) << test::stopName(after);
            for (const KeyboardMoves::Move& move : moves.moves())
                EXPECT_FALSE(move.toNothing) << "the keyboard went to " << move.toName << ";" << moves.said();
            if (const auto* field = qobject_cast<const QLineEdit*>(after)) {
                EXPECT_EQ(field->text(), QStringLiteral("ombrix-link://sample"));
            }
            if (!change) {
                EXPECT_EQ(after, before.data()) << "the screen was built again";
                EXPECT_TRUE(moves.moves().isEmpty()) << "the keyboard moved:" << moves.said();
            } else {
                ASSERT_LE(moves.moves().size(), 1) << moves.said();
                if (!moves.moves().isEmpty()) {
                    EXPECT_EQ(moves.moves()[0].from, before) << moves.said();
                    EXPECT_EQ(moves.moves()[0].to, after) << moves.said();
                }
            }
        }
    }
}

// A screen reader, reading the sign-in screen over the accessibility bus as Orca does, hears the terminal picker by its
// label and its chosen terminal, which it finds as the picker's text and as the entry its list selects; another
// terminal chosen with the keyboard is heard in its place.
TEST(SecondaryKeyboard, AScreenReaderHearsTheTerminalPickersLabelAndItsTerminal) {
    if (test::shownPart() == u"sign-in") {
        PopoverRig r(twoTerminals);
        openOtherMethods(r);
        QWidget* picker = r.control(QStringLiteral("terminalPicker"));
        ASSERT_TRUE(picker);
        picker->setFocus(Qt::TabFocusReason);
        test::serveShown([](const QString&) { pressKey(Qt::Key_Down); });
        return;
    }
    const QList<AccountsTerminalView> listed = *test::fixturePage(twoTerminals).terminals;
    ASSERT_EQ(listed.size(), 2);
    test::AccessibilityDesktop desktop;
    SHOW_OR_SKIP(desktop, QStringLiteral("sign-in"));
    test::expectOnePicker(desktop, QStringLiteral("Terminal"), QStringLiteral("Harbour Console"));
    ASSERT_TRUE(desktop.ask(QStringLiteral("down"))) << desktop.failure().toStdString();
    test::expectOnePicker(desktop, QStringLiteral("Terminal"), listed[1].name);
}

// A screen reader on the computers' sessions, the keyboard on a row's ⋯, as the store reads the page again every 15
// seconds: a page that brings nothing new says nothing to it; one that changes another row has it hear of the ⋯ of
// the rows drawn again, once, by its name; never of an object without a name, the screen itself.
TEST(SecondaryKeyboard, AScreenReaderHearsNothingOfAReadingThatBringsNothingNew) {
    if (test::shownPart() == u"sessions") {
        PopoverRig r;
        openAnswered(r, {fleetReading(false, {.addressedHere = true}), fleetReading(true, {.addressedHere = true})},
                     [](PopoverRig& shown) { shown.open(AccountsRoute::fleet()); });
        QWidget* row = r.find(QStringLiteral("session:studio/s-2"));
        ASSERT_TRUE(row);
        row->findChild<QWidget*>(QStringLiteral("menu"))->setFocus(Qt::TabFocusReason);
        test::serveShown([&](const QString& what) {
            if (what == u"tab") {
                test::pressTab();
                test::pressTab(true);
            } else {
                readPageAgain(r, what == u"another row" ? hideAddresses : nullptr);
            }
        });
        return;
    }
    test::AccessibilityDesktop desktop;
    SHOW_OR_SKIP(desktop, QStringLiteral("sessions"));
    ASSERT_TRUE(desktop.listenForFocus()) << desktop.failure().toStdString();
    // Tab and back: heard once the application knows of the listener.
    QList<test::AccessibilityDesktop::Focused> heard;
    ASSERT_TRUE(test::spinUntil(
        [&] {
            if (!desktop.ask(QStringLiteral("tab")))
                return true;
            heard = desktop.focusHeard();
            return heard.size() >= 2;
        },
        20s))
        << "no focus event heard";
    ASSERT_FALSE(heard.isEmpty()) << desktop.failure().toStdString();
    const QString menu = heard.last().name;
    EXPECT_TRUE(menu.endsWith(QStringLiteral("Draft the release notes"))) << menu.toStdString();
    const auto said = [](const QList<test::AccessibilityDesktop::Focused>& events) {
        QStringList names;
        for (const auto& event : events)
            names << QStringLiteral("%1 '%2'").arg(event.role).arg(event.name);
        return names.join(QStringLiteral(", ")).toStdString();
    };
    for (int reading = 0; reading < 3; ++reading) {
        ASSERT_TRUE(desktop.ask(QStringLiteral("the same"))) << desktop.failure().toStdString();
        const auto events = desktop.focusHeard();
        EXPECT_TRUE(events.isEmpty()) << said(events);
    }
    ASSERT_TRUE(desktop.ask(QStringLiteral("another row"))) << desktop.failure().toStdString();
    const auto events = desktop.focusHeard();
    ASSERT_LE(events.size(), 1) << said(events);
    for (const auto& event : events)
        EXPECT_EQ(event.name, menu) << said(events);
}

} // namespace
} // namespace ombrix
