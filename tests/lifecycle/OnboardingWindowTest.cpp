#include "lifecycle/ui/OnboardingHost.h"

#include "design/ui/CandyBar.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/PillButton.h"
#include "design/ui/StepRow.h"
#include "lifecycle/OnboardingRig.h"
#include "lifecycle/ui/OnboardingDone.h"
#include "lifecycle/ui/OnboardingHello.h"
#include "lifecycle/ui/OnboardingReady.h"
#include "lifecycle/ui/OnboardingTry.h"
#include "lifecycle/ui/OnboardingView.h"
#include "lifecycle/ui/WelcomePage.h"
#include "lifecycle/ui/WelcomeText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QWidget>

#include <algorithm>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using Step = OnboardingModel::Step;
using test::OnboardingRig;

const ServiceFrame kUp{true, true, std::nullopt, false};
const OnboardingFrame kShow{std::nullopt, true, false, std::nullopt};

// A host over a store rig, with the engine lines and what it asked of the shell recorded.
struct HostRig {
    OnboardingRig rig;
    QStringList lines;
    int popoverClosed = 0;
    QList<AccountsRoute> shown;
    QList<Chime::Sound> chimes;
    OnboardingHost host{rig.store(),
                        {[this](const QString& line) { lines.append(line); }, [this] { ++popoverClosed; },
                         [this](const AccountsRoute& route) { shown.append(route); },
                         [this](Chime::Sound sound) { chimes.append(sound); }}};

    OnboardingModel* model() { return host.welcome().model(); }
    QWidget* window() { return host.welcome().window(); }
};

// Presses Return in the window: the one live Return shortcut fires. Two live ones would fire neither, so there must
// be exactly one.
void pressReturn(QWidget* window) {
    QList<QShortcut*> live;
    for (QShortcut* shortcut : window->findChildren<QShortcut*>())
        if (shortcut->isEnabled() && shortcut->key() == QKeySequence(Qt::Key_Return) &&
            qobject_cast<QWidget*>(shortcut->parent())->isVisible())
            live.append(shortcut);
    ASSERT_EQ(live.size(), 1);
    emit live.first()->activated();
}

// A key as the user presses it: to the control that holds the focus, the window's shortcuts asked first.
void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_TRUE(to) << "no control holds the focus";
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(to, &up);
    test::drainEvents();
}

QString named(const QWidget* widget) {
    if (!widget)
        return QStringLiteral("nothing");
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        return button->text();
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    return QString::fromLatin1(widget->metaObject()->className());
}

// The welcome, open at a page in a state, as a window that takes the keyboard.
struct KeyboardRig : HostRig {
    enum class Page { hello, readyServiceNext, readyAllDone, tryIt, done };

    // `served`: the store has a client, whose answers the test gives; otherwise every request fails at once.
    explicit KeyboardRig(Page page, bool served = false) {
        const bool allDone = page != Page::readyServiceNext;
        const auto edit = [allDone](AccountsPageState& state) {
            if (allDone)
                state.cli = CliWrapperView{"here", "/p"};
            else
                state.cli.reset();
            state.locale = "en";
        };
        if (served)
            rig.attach(edit);
        else
            rig.store()->setState(test::fixturePage(edit));
        if (allDone)
            host.onService(kUp);
        host.openWelcome(page == Page::hello ? Step::hello : Step::ready);
        if (page == Page::tryIt || page == Page::done)
            model()->go(Step::tryIt);
        if (page == Page::done)
            model()->go(Step::done);
        model()->openTerminal = [] {}; // the press is seen as the link's click; no terminal opens
        window()->activateWindow();
        EXPECT_TRUE(test::spinUntil([&] { return window()->isActiveWindow(); }, 5s));
        test::drainEvents();
    }

    // Closed as a user closes it, so that the try page's wait for a session ends before the rig goes.
    ~KeyboardRig() {
        if (QWidget* open = window())
            open->close();
        test::drainEvents();
    }

    QWidget* page() { return host.welcome().view()->page(); }
    OnboardingReady* ready() { return qobject_cast<OnboardingReady*>(page()); }

    // The clicks of every button of the window from now on, by the button's name now (a click may rename it).
    void recordClicks() {
        for (QAbstractButton* button : window()->findChildren<QAbstractButton*>())
            QObject::connect(button, &QAbstractButton::clicked, button,
                             [this, name = named(button)] { clicked.append(name); });
    }

    QStringList clicked;
};

using Page = KeyboardRig::Page;

// Return presses the button that holds the focus, and the page's default button (the prominent one, or the row of
// the next thing to do) only when the focus is on no button. A page that comes gives its default the focus.
TEST(WelcomeKeyboard, ReturnPressesTheFocusedButtonAndTheDefaultOnlyWhenNoButtonHasTheFocus) {
    enum class Focus { asComes, defaultButton, other, none };
    const struct {
        const char* what;
        Page page;
        Focus focus;
        // On `other`: the button the focus goes to, by its title (the copy button by its name).
        const char* other;
        const char* pressed;
    } cases[] = {
        {"hello, as it comes", Page::hello, Focus::asComes, nullptr, "Set Up Ombrix"},
        {"hello, focus on no button", Page::hello, Focus::none, nullptr, "Set Up Ombrix"},
        // The keep-alive service is the next thing to do: its row's button is the default.
        {"ready, as it comes", Page::readyServiceNext, Focus::asComes, nullptr, "Turn On"},
        {"ready, focus on the default", Page::readyServiceNext, Focus::defaultButton, nullptr, "Turn On"},
        {"ready, focus on Continue", Page::readyServiceNext, Focus::other, "Continue", "Continue"},
        {"ready, focus on the add link", Page::readyServiceNext, Focus::other, "Add an Account…", "Add an Account…"},
        {"ready, focus on another row", Page::readyServiceNext, Focus::other, "Link", "Link"},
        {"ready, focus on no button", Page::readyServiceNext, Focus::none, nullptr, "Turn On"},
        // Everything done: "Continue" is the default.
        {"ready done, as it comes", Page::readyAllDone, Focus::asComes, nullptr, "Continue"},
        {"ready done, focus on the add link", Page::readyAllDone, Focus::other, "Add an Account…", "Add an Account…"},
        {"ready done, focus on no button", Page::readyAllDone, Focus::none, nullptr, "Continue"},
        {"try, as it comes", Page::tryIt, Focus::asComes, nullptr, "Skip"},
        {"try, focus on the copy button", Page::tryIt, Focus::other, "Copy", "Copy"},
        {"try, focus on Open Terminal", Page::tryIt, Focus::other, "Open Terminal", "Open Terminal"},
        {"try, focus on no button", Page::tryIt, Focus::none, nullptr, "Skip"},
        {"done, focus on the default", Page::done, Focus::defaultButton, nullptr, "Start Using Ombrix"},
        {"done, focus on no button", Page::done, Focus::none, nullptr, "Start Using Ombrix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeyboardRig rig(c.page);
        QWidget* page = rig.page();
        ASSERT_TRUE(page);
        switch (c.focus) {
        case Focus::asComes:
            break;
        case Focus::defaultButton:
        case Focus::other: {
            QAbstractButton* target = nullptr;
            for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
                if (button->isVisible() && (c.focus == Focus::other ? named(button) == QString::fromUtf8(c.other)
                                                                    : named(button) == QString::fromUtf8(c.pressed)))
                    target = button;
            ASSERT_TRUE(target) << "no shown button " << (c.other ? c.other : c.pressed);
            ASSERT_TRUE(target->focusPolicy() & Qt::TabFocus) << named(target).toStdString() << " is no Tab stop";
            target->setFocus(Qt::TabFocusReason);
            break;
        }
        case Focus::none:
            page->setFocus(Qt::MouseFocusReason);
            break;
        }
        rig.recordClicks();
        pressKey(Qt::Key_Return);
        EXPECT_EQ(rig.clicked.join(", ").toStdString(), c.pressed)
            << "the focus was on " << named(QApplication::focusWidget()).toStdString();
    }
}

// On the checklist, a focus that rests on the button Return presses, or on no button, follows Return to the next thing
// to do once the first is done; a button the user moved the focus to keeps it.
TEST(WelcomeKeyboard, TheFocusFollowsReturnToTheNextThingToDoUnlessTheUserMovedIt) {
    const struct {
        const char* what;
        const char* focus; // the button the focus goes to first; none: on no button
        const char* after;
    } cases[] = {
        {"on the default", "Turn On", "Install"},
        {"on no button", nullptr, "Install"},
        {"on Continue", "Continue", "Continue"},
        {"on another row", "Link", "Link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeyboardRig rig(Page::readyServiceNext);
        QWidget* target = rig.page();
        for (QAbstractButton* button : rig.page()->findChildren<QAbstractButton*>())
            if (c.focus && button->isVisible() && named(button) == c.focus)
                target = button;
        ASSERT_TRUE(!c.focus || target != rig.page()) << "no shown button " << c.focus;
        target->setFocus(Qt::TabFocusReason);
        // The keep-alive service comes up: the terminal command is next.
        rig.host.onService(kUp);
        test::drainEvents();
        EXPECT_EQ(named(QApplication::focusWidget()).toStdString(), c.after);
        rig.recordClicks();
        pressKey(Qt::Key_Return);
        EXPECT_EQ(rig.clicked.join(", ").toStdString(), c.after);
    }

    // While the service starts, Return belongs to no button: the focus rests on no button (not on the next row's,
    // which a second Return would press) until the service is up and the command is next.
    KeyboardRig rig(Page::readyServiceNext, true);
    rig.rig.rig.transport->answer(200, R"({"ok":true,"notice":"On."})", 1ms);
    ASSERT_EQ(named(QApplication::focusWidget()).toStdString(), "Turn On");
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(rig.ready()->serviceBar()->isVisible()) << "the service starts";
    EXPECT_EQ(named(QApplication::focusWidget()).toStdString(), "ombrix::OnboardingReady");
    rig.recordClicks();
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(rig.clicked.isEmpty()) << rig.clicked.join(", ").toStdString();
    rig.rig.rig.passAnswerTime(1ms);
    ASSERT_TRUE(test::spinUntil([&] { return rig.ready()->serviceRow()->checkShown(); }, 2s)) << "the service is up";
    EXPECT_EQ(named(QApplication::focusWidget()).toStdString(), "Install");
}

// Tab walks each page's controls in the order a reader meets them, links and the copy button included, and each
// shows its ring while it holds the focus; Shift+Tab walks back.
TEST(WelcomeKeyboard, TabWalksEveryControlOfAPageInReadingOrderEachShowingItsRing) {
    const struct {
        const char* what;
        Page page;
        QStringList order;
    } cases[] = {
        {"ready, the service next", Page::readyServiceNext,
         {"Turn On", "Install", "Link", "Add an Account…", "Continue"}},
        {"ready, everything done", Page::readyAllDone, {"Link", "Add an Account…", "Continue"}},
        {"try", Page::tryIt, {"Copy", "Open Terminal", "Skip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeyboardRig rig(c.page);
        QWidget* first = nullptr;
        for (QAbstractButton* button : rig.page()->findChildren<QAbstractButton*>())
            if (button->isVisible() && named(button) == c.order.first())
                first = button;
        ASSERT_TRUE(first);
        first->setFocus(Qt::TabFocusReason);
        for (const int key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            const bool forward = key == Qt::Key_Tab;
            QStringList walked{named(QApplication::focusWidget())};
            QStringList unlit;
            for (qsizetype step = 0; step < c.order.size(); ++step) {
                pressKey(key, forward ? Qt::NoModifier : Qt::ShiftModifier);
                QWidget* focused = QApplication::focusWidget();
                walked << named(focused);
                const NativeFocusRing* ring = focused ? NativeFocusRing::of(focused) : nullptr;
                if (!ring || !ring->lit())
                    unlit << named(focused);
            }
            QStringList expected = c.order;
            if (!forward)
                std::reverse(expected.begin() + 1, expected.end());
            expected << c.order.first();
            EXPECT_EQ(walked.join(" > ").toStdString(), expected.join(" > ").toStdString())
                << (forward ? "Tab" : "Shift+Tab");
            EXPECT_TRUE(unlit.isEmpty()) << "no ring on " << unlit.join(", ").toStdString();
        }
    }
}

TEST(OnboardingHost, AFrameOpensTheWelcomeOncePerRun) {
    HostRig rig;
    rig.host.onOnboarding(OnboardingFrame{std::nullopt, false, false, std::nullopt});
    EXPECT_FALSE(rig.window());
    rig.host.onOnboarding(kShow);
    ASSERT_TRUE(rig.window());
    EXPECT_EQ(rig.popoverClosed, 1);
    EXPECT_EQ(rig.model()->step(), Step::hello);
    EXPECT_FALSE(rig.model()->again());
    EXPECT_EQ(rig.window()->size(), QSize(460, 560));
    EXPECT_EQ(rig.window()->windowTitle(), rig.model()->say("Bienvenue dans Ombrix", "Welcome to Ombrix"));
    EXPECT_FALSE(rig.window()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(rig.window()->minimumSize(), rig.window()->maximumSize());

    rig.window()->close();
    test::drainEvents();
    EXPECT_FALSE(rig.window());
    EXPECT_EQ(rig.lines, (QStringList{"service-answer later", "onboarding-answer skipped"}));
    rig.host.onOnboarding(kShow);
    EXPECT_FALSE(rig.window());

    // The store's welcome action still opens it, knowing an answer is on record from the latest frame.
    rig.host.onOnboarding(OnboardingFrame{"skipped", true, false, std::nullopt});
    rig.rig.store()->showWelcome()();
    ASSERT_TRUE(rig.window());
    EXPECT_TRUE(rig.model()->again());
    EXPECT_EQ(rig.model()->step(), Step::hello);
}

TEST(OnboardingHost, PassesFramesToTheOpenModel) {
    HostRig rig;
    rig.host.onService(kUp);
    rig.host.openWelcome(Step::ready);
    ASSERT_TRUE(rig.model());
    EXPECT_EQ(rig.model()->step(), Step::ready);
    EXPECT_EQ(rig.model()->service(), kUp);
    const ServiceFrame down{false, true, "later", false};
    rig.host.onService(down);
    EXPECT_EQ(rig.model()->service(), down);
    EXPECT_EQ(rig.host.service(), down);
    rig.model()->go(Step::tryIt);
    rig.host.onOnboarding(OnboardingFrame{std::nullopt, false, true, OnboardingFrame::Tried{"codex", "atlas"}});
    ASSERT_TRUE(rig.model()->tried());
    EXPECT_EQ(rig.model()->tried()->agent, "codex");
    EXPECT_EQ(rig.chimes, QList<Chime::Sound>{Chime::Sound::check});
    rig.model()->open(AccountsRoute::add());
    EXPECT_EQ(rig.shown, QList<AccountsRoute>{AccountsRoute::add()});
}

TEST(OnboardingWindow, ShowsAnOpenWelcomeAtAnotherStepButNeverBackToHello) {
    HostRig rig;
    rig.host.onService(kUp);
    rig.host.openWelcome(Step::ready);
    rig.model()->go(Step::tryIt);
    rig.lines.clear();
    QWidget* window = rig.window();
    rig.host.openWelcome(Step::hello);
    EXPECT_EQ(rig.window(), window);
    EXPECT_EQ(rig.model()->step(), Step::tryIt);
    EXPECT_TRUE(rig.lines.isEmpty());
    rig.host.openWelcome(Step::ready);
    EXPECT_EQ(rig.window(), window);
    EXPECT_EQ(rig.model()->step(), Step::ready);
    EXPECT_FALSE(rig.model()->forward());
    EXPECT_EQ(rig.lines, QStringList{"onboarding-rest"});
}

TEST(OnboardingWindow, EveryCloseEndsTheWelcomeOnce) {
    // The close button at ready.
    {
        HostRig rig;
        rig.host.openWelcome(Step::ready);
        QPointer<OnboardingModel> model = rig.model();
        rig.window()->close();
        EXPECT_EQ(rig.lines, (QStringList{"service-answer later", "onboarding-answer skipped"}));
        EXPECT_FALSE(rig.host.welcome().model());
        ASSERT_TRUE(test::spinUntil([&] { return !model; }));
    }
    // The finale's button, through Return.
    {
        HostRig rig;
        rig.host.onService(kUp);
        rig.host.openWelcome(Step::ready);
        rig.model()->go(Step::tryIt);
        rig.model()->go(Step::done);
        QPointer<QWidget> window = rig.window();
        auto* done = qobject_cast<OnboardingDone*>(rig.host.welcome().view()->page());
        ASSERT_TRUE(done);
        EXPECT_EQ(done->button()->text(), rig.model()->say("Commencer", "Start Using Ombrix"));
        rig.lines.clear();
        pressReturn(window);
        EXPECT_EQ(rig.lines, QStringList{"onboarding-answer finished"});
        EXPECT_FALSE(rig.host.welcome().window());
        ASSERT_TRUE(test::spinUntil([&] { return !window; }));
    }
}

TEST(OnboardingPages, ReturnPressesTheOneButtonThatOwnsIt) {
    HostRig rig;
    rig.rig.store()->setState(test::fixturePage([](AccountsPageState& page) {
        page.view.rows.clear();
        page.cli.reset();
        page.locale = "en";
    }));
    rig.host.openWelcome(Step::hello);
    QWidget* window = rig.window();
    // Hello: its one button.
    pressReturn(window);
    ASSERT_EQ(rig.model()->step(), Step::ready);
    // Ready: the accounts row's "Add" while there are no accounts.
    auto* ready = qobject_cast<OnboardingReady*>(rig.host.welcome().view()->page());
    ASSERT_TRUE(ready);
    EXPECT_TRUE(ready->accountsRow()->returnTriggers());
    EXPECT_FALSE(ready->continueTakesReturn());
    EXPECT_FALSE(ready->continueButton()->prominent());
    EXPECT_TRUE(ready->addLink()->isHidden());
    pressReturn(window);
    EXPECT_EQ(rig.shown, QList<AccountsRoute>{AccountsRoute::add()});
    EXPECT_EQ(rig.model()->step(), Step::ready);

    // Everything done: "Continue".
    rig.host.onService(kUp);
    rig.rig.store()->setState(test::fixturePage([](AccountsPageState& page) {
        page.cli = CliWrapperView{"here", "/p"};
        page.locale = "en";
    }));
    EXPECT_FALSE(ready->accountsRow()->returnTriggers());
    EXPECT_FALSE(ready->serviceRow()->returnTriggers());
    EXPECT_FALSE(ready->commandRow()->returnTriggers());
    EXPECT_TRUE(ready->continueTakesReturn());
    EXPECT_TRUE(ready->continueButton()->prominent());
    EXPECT_FALSE(ready->addLink()->isHidden());
    EXPECT_EQ(ready->commandRow()->why(), "Ready: /p");
    pressReturn(window);
    EXPECT_EQ(rig.model()->step(), Step::tryIt);

    // Try: "Skip" before a session, then "Continue".
    auto* page = qobject_cast<OnboardingTry*>(rig.host.welcome().view()->page());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->button()->text(), "Skip");
    EXPECT_FALSE(page->button()->prominent());
    rig.host.onOnboarding(OnboardingFrame{std::nullopt, false, true, OnboardingFrame::Tried{"claude", ""}});
    EXPECT_EQ(page->button()->text(), "Continue");
    EXPECT_TRUE(page->button()->prominent());
    EXPECT_EQ(page->seen()->text(), "Omb sees Claude.");
    pressReturn(window);
    EXPECT_EQ(rig.model()->step(), Step::done);
}

TEST(OnboardingPages, EachCopyTurnsTheMarkBackOnItsOwnTime) {
    OnboardingRig rig;
    rig.store()->setState(test::fixturePage([](AccountsPageState& page) {
        page.cli = CliWrapperView{"here", "/p"};
        test::keepKinds(page, {"codex"});
    }));
    auto model = rig.make(Step::tryIt);
    OnboardingTry page(model.get());
    QList<std::pair<double, std::function<void()>>> scheduled;
    page.setSchedule([&](double seconds, std::function<void()> action) { scheduled.append({seconds, action}); });
    EXPECT_EQ(page.commandLabel()->text(), "ombrix run codex");
    EXPECT_EQ(page.copyButton()->toolTip(), model->say("Copier", "Copy"));
    page.copyButton()->click();
    EXPECT_TRUE(page.copied());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ombrix run codex");
    page.copyButton()->click();
    ASSERT_EQ(scheduled.size(), 2);
    EXPECT_EQ(scheduled[0].first, 1.6);
    EXPECT_EQ(scheduled[1].first, 1.6);
    scheduled[0].second(); // the first reset, 0.6 s after the second click
    EXPECT_FALSE(page.copied());
    scheduled[1].second();
    EXPECT_FALSE(page.copied());
}

TEST(OnboardingPages, TheHintFadesInWhenTheWaitGoesSilent) {
    OnboardingRig rig;
    auto model = rig.make(Step::ready, false, kUp);
    model->go(Step::tryIt);
    OnboardingTry page(model.get());
    page.show();
    EXPECT_TRUE(page.hint()->isHidden());
    rig.clock->advance(20s);
    EXPECT_TRUE(model->silent());
    EXPECT_FALSE(page.hint()->isHidden());
    ASSERT_TRUE(test::spinUntil([&] { return page.hint()->opacity() == 1; }, 2s));
    model->see(OnboardingFrame{std::nullopt, false, true, OnboardingFrame::Tried{"claude", "atlas"}});
    ASSERT_TRUE(test::spinUntil([&] { return page.hint()->isHidden(); }, 2s));
    EXPECT_TRUE(page.waiting()->isHidden());
    EXPECT_FALSE(page.seen()->isHidden());
}

TEST(OnboardingView, ChangesPagesInTheModelsDirection) {
    OnboardingRig rig;
    auto model = rig.make(Step::hello, false, kUp);
    OnboardingView view(model.get());
    view.show();
    EXPECT_TRUE(qobject_cast<OnboardingHello*>(view.page()));
    EXPECT_EQ(view.index(), 0);
    model->go(Step::ready);
    EXPECT_TRUE(qobject_cast<OnboardingReady*>(view.page()));
    EXPECT_EQ(view.index(), 1);
    EXPECT_TRUE(view.changing());
    // Forward: the new page starts to the right of its place.
    EXPECT_GT(view.page()->x(), 0);
    ASSERT_TRUE(test::spinUntil([&] { return !view.changing() && !view.page()->graphicsEffect(); }, 3s));
    EXPECT_EQ(view.page()->pos(), QPoint(0, 0));
    model->go(Step::done);
    EXPECT_TRUE(qobject_cast<OnboardingDone*>(view.page()));
    EXPECT_EQ(view.index(), 3);
    const auto dots = view.dotsAt(view.clock() + 5);
    ASSERT_EQ(dots.size(), 4);
    EXPECT_EQ(dots[3].capsule.width(), 18);
    EXPECT_EQ(dots[0].capsule.width(), 7);
    EXPECT_EQ(dots[3].candy, 1);
}

} // namespace
} // namespace ombrix
