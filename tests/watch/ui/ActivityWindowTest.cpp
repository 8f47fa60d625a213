#include "ActivityRender.h"

#include "design/ui/PillButton.h"
#include "support/TabStops.h"
#include "watch/ui/ActivityBlocks.h"
#include "watch/ui/ActivityWindow.h"
#include "watch/ui/SessionRow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// A window owner on a settings file of its own, with the delegate's side: its latest frame and a counted factory.
struct WindowRig {
    QTemporaryDir folder;
    test::ActivityStore store;
    std::optional<AgentsFrame> latest = test::busyFrame();
    int made = 0;
    QList<qint32> opened;
    int goodbyes = 0;
    std::unique_ptr<ActivityWindow> activity = std::make_unique<ActivityWindow>(settingsPath());

    QString settingsPath() const { return folder.filePath(QStringLiteral("defaults.ini")); }

    ActivityWindow::Make make() {
        return [this] {
            ++made;
            return std::make_unique<ActivityModel>(
                store.rig.store.get(), latest, [this](qint32 pid) { opened << pid; }, [this] { ++goodbyes; });
        };
    }

    void close() {
        activity->window()->close();
        test::drainEvents();
    }

    // Opens the window and waits until it holds the keyboard.
    void open() {
        activity->show(make());
        ASSERT_TRUE(test::spinUntil([&] { return activity->window()->isActiveWindow(); }, std::chrono::seconds(5)));
        test::drainEvents();
    }
    // The controls of the window as a reader meets them: the sessions from the top down, then the stop button.
    QList<QWidget*> readingOrder() const {
        QList<QWidget*> controls;
        for (const ActivityProjectCard* card : activity->view()->cards())
            for (SessionRow* row : card->rows())
                controls << row;
        controls << activity->view()->stop();
        return controls;
    }
};

TEST(ActivityWindow, OneWindowTheFactoryOnlyForANewOne) {
    WindowRig rig;
    rig.activity->show(rig.make());
    QPointer<QWidget> window = rig.activity->window();
    QPointer<ActivityModel> model = rig.activity->model();
    ASSERT_TRUE(window);
    rig.activity->show(rig.make());
    EXPECT_EQ(rig.made, 1);
    EXPECT_EQ(rig.activity->window(), window);
    EXPECT_EQ(rig.activity->model(), model);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->size(), QSize(540, 660));
    EXPECT_EQ(window->minimumSize(), QSize(460, 420));
    EXPECT_EQ(window->windowTitle(), "Activity");
    EXPECT_FALSE(window->windowFlags() & Qt::FramelessWindowHint) << "the window manager's own title bar";
    EXPECT_EQ(rig.activity->view()->shown().count, "3 sessions · 2 projects");

    // Closing drops both; the next show builds them anew from the delegate's latest frame.
    rig.close();
    EXPECT_FALSE(window);
    EXPECT_FALSE(model);
    EXPECT_EQ(rig.activity->window(), nullptr);
    rig.latest = test::idleFrame();
    rig.activity->show(rig.make());
    EXPECT_EQ(rig.made, 2);
    EXPECT_EQ(rig.activity->view()->shown().note, "No agent running");
}

TEST(ActivityWindow, UpdateOnlyReachesAnOpenWindowAndIsNotKept) {
    WindowRig rig;
    rig.latest.reset();
    rig.activity->update(test::busyFrame());
    rig.activity->show(rig.make());
    EXPECT_EQ(rig.activity->view()->shown().note, "Reading sessions…") << "an update before the window is lost";

    rig.activity->update(test::busyFrame());
    EXPECT_EQ(rig.activity->view()->cards().size(), 2);
    // The engine stopped while the window was open.
    rig.activity->update(std::nullopt);
    EXPECT_EQ(rig.activity->view()->shown().note, "Reading sessions…");
    EXPECT_TRUE(rig.activity->window()->isVisible());

    rig.close();
    rig.activity->update(test::busyFrame()); // touches nothing
    rig.activity->show(rig.make());
    EXPECT_EQ(rig.activity->view()->shown().note, "Reading sessions…");
}

TEST(ActivityWindow, TheTitleKeepsItsLanguage) {
    WindowRig rig;
    rig.store.speak("fr_FR");
    rig.activity->show(rig.make());
    EXPECT_EQ(rig.activity->window()->windowTitle(), "Activité");
    rig.store.speak("en_US");
    EXPECT_EQ(rig.activity->window()->windowTitle(), "Activité");
    EXPECT_EQ(rig.activity->view()->head()->shown().title, "Activity") << "the content follows the store";
}

TEST(ActivityWindow, TheNextWindowComesBackWhereTheLastOneWas) {
    WindowRig rig;
    rig.activity->show(rig.make());
    QWidget* window = rig.activity->window();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect centred(QPoint(), QSize(540, 660));
    centred.moveCenter(screen.center());
    EXPECT_EQ(window->geometry(), centred) << "centred at first";

    const QRect moved(screen.topLeft() + QPoint(30, 40), QSize(600, 500));
    window->setGeometry(moved);
    test::drainEvents();
    ASSERT_EQ(window->geometry(), moved);
    rig.close();
    rig.activity->show(rig.make());
    EXPECT_EQ(rig.activity->window()->geometry(), moved);

    // The frame is kept in the user defaults file under the window's name, and read by a later run.
    rig.activity.reset();
    EXPECT_FALSE(QSettings(rig.settingsPath(), QSettings::IniFormat)
                     .value(ActivityWindow::kAutosaveName)
                     .toByteArray()
                     .isEmpty());
    rig.activity = std::make_unique<ActivityWindow>(rig.settingsPath());
    rig.activity->show(rig.make());
    EXPECT_EQ(rig.activity->window()->geometry(), moved);
}

TEST(ActivityWindow, AKeptFrameThatCannotBeUsedAsIsGivesWay) {
    // What an unreadable record or another program left: the centred frame.
    for (const QVariant& kept :
         {QVariant(QRect(10, 10, 600, 500)), QVariant(QStringLiteral("garbage")), QVariant(QByteArray("\x01\x02"))}) {
        WindowRig rig;
        QSettings(rig.settingsPath(), QSettings::IniFormat).setValue(ActivityWindow::kAutosaveName, kept);
        rig.activity = std::make_unique<ActivityWindow>(rig.settingsPath());
        rig.activity->show(rig.make());
        EXPECT_EQ(rig.activity->window()->size(), QSize(540, 660)) << kept.toString().toStdString();
    }

    // A frame kept on a screen that is gone comes back onto a present one.
    WindowRig rig;
    rig.activity->show(rig.make());
    rig.activity->window()->setGeometry(-20000, -20000, 600, 500);
    test::drainEvents();
    rig.close();
    rig.activity->show(rig.make());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(rig.activity->window()->frameGeometry()));
    EXPECT_EQ(rig.activity->window()->size(), QSize(600, 500));
}

// The keyboard walks the sessions from the top down and then the stop button, each showing its ring: the scrolling
// column is no stop of its own, a session that Tab reaches is scrolled into sight, and the window opens with the
// keyboard on the first session. Sessions that a later frame adds take their place by where they stand.
TEST(ActivityWindow, TabWalksTheSessionsThenTheStopButtonEachShowingItsRing) {
    WindowRig rig;
    rig.open();
    QWidget* window = rig.activity->window();
    window->resize(window->minimumSize()); // short enough that the sessions scroll
    test::drainEvents();
    const auto walkRound = [&](const char* state) {
        SCOPED_TRACE(state);
        const QList<QWidget*> order = rig.readingOrder();
        QList<QWidget*> expected = order.mid(1);
        expected << order.first();
        order.first()->setFocus(Qt::TabFocusReason);
        const QWidget* viewport = rig.activity->view()->scrollArea()->viewport();
        const test::TabWalk walk = test::walkTab([&](QWidget* stop) {
            if (qobject_cast<SessionRow*>(stop)) {
                EXPECT_TRUE(viewport->rect().contains(QRect(stop->mapTo(viewport, QPoint()), stop->size())))
                    << test::stopName(stop) << " is out of sight";
            }
        });
        EXPECT_EQ(walk.stops, expected);
        EXPECT_EQ(walk.unseen, QStringList());
        EXPECT_EQ(walk.unnamed, QStringList());
    };
    ASSERT_EQ(rig.readingOrder().size(), 4);
    EXPECT_EQ(QApplication::focusWidget(), rig.readingOrder().first()) << test::stopName(QApplication::focusWidget());
    walkRound("as opened");

    AgentsFrame later = test::busyFrame();
    later.projects[0].sessions << test::agentSession(4102, QStringLiteral("codex"));
    rig.activity->update(later);
    test::drainEvents();
    ASSERT_EQ(rig.readingOrder().size(), 5);
    walkRound("a session added to the first project");
}

// Return, Enter and Space on the session the keyboard is on open that session's terminal, once; on the stop button
// they ask the engine to stop the leftovers.
TEST(ActivityWindow, KeysPressTheControlTheKeyboardIsOn) {
    const struct {
        const char* name;
        int key;
    } keys[] = {{"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}};
    for (const auto& [name, key] : keys) {
        SCOPED_TRACE(name);
        WindowRig rig;
        rig.open();
        const QList<QWidget*> order = rig.readingOrder();
        for (QWidget* control : order) {
            control->setFocus(Qt::TabFocusReason);
            const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
            const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
            QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
            QCoreApplication::sendEvent(control, &down);
            QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
            QCoreApplication::sendEvent(control, &up);
            test::drainEvents();
        }
        EXPECT_EQ(rig.opened, QList<qint32>({4101, 4202, 4203}));
        EXPECT_EQ(rig.goodbyes, 1);
    }
}

TEST(ActivityWindow, TheSchemeReachesTheWindow) {
    WindowRig rig;
    rig.activity->setScheme(ColorScheme::dark);
    rig.activity->show(rig.make());
    EXPECT_EQ(KitEnvironment::scheme(rig.activity->view()), ColorScheme::dark);
    rig.activity->setScheme(ColorScheme::light);
    EXPECT_EQ(KitEnvironment::scheme(rig.activity->view()), ColorScheme::light);
}

} // namespace
} // namespace ombrix
