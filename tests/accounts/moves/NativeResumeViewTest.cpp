/*
 * Tests the resume-elsewhere panel on its own and inside the accounts window, over a store rig
 * whose fake transport is given encoded replies before each step that sends a request. PanelRig
 * builds one panel on the rig's store, with an optional staged plan, and collects each height the
 * panel reports through its callback. It also finds shown children and buttons by exact text.
 * movesWindow builds the accounts window with the move views slotted in. Each test queues answers,
 * then acts through clicks, keys, the store's resume request or the rig's clock, and calls
 * settleResume before it checks. The render test saves PNGs of each face of the panel in both
 * schemes and both languages.
 */
#include "accounts/moves/ui/NativeResumeView.h"

#include "accounts/moves/ui/NativeMoveSlots.h"
#include "accounts/window/ui/NativeAccountsRoot.h"

#include "accounts/moves/NativeMoveOperation.h"
#include "accounts/moves/ui/NativeMoveProgressView.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativeLinkButton.h"
#include "design/ui/NativeProminentButton.h"

#include "MoveRender.h"
#include "MoveTestSupport.h"
#include "support/AccessibilityBus.h"
#include "support/ShownHeights.h"
#include "support/TabStops.h"
#include "support/TextFits.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::fixturePage;
using test::StoreRig;

// Delivers posted events and processes events five times over, because handling one batch, such as
// a reply, a relayout or a new request, can post another. A single pass could leave the panel
// between two states when the test checks it.
void settleResume() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Gives a reply record as the bytes the fake transport hands back, through codec::encode.
template <typename Record>
QByteArray encoded(const Record& record) {
    return QByteArray::fromStdString(codec::encode(record));
}

// Three computers, with "attic" offline; the first test expects attic's button to be disabled and
// studio's to be there.
AccountsMachinesView someMachines() {
    AccountsMachinesView view;
    view.machines = {{"mini", "online", std::nullopt, std::nullopt, std::nullopt},
                     {"attic", "offline", std::nullopt, std::nullopt, std::nullopt},
                     {"studio", "online", std::nullopt, std::nullopt, std::nullopt}};
    return view;
}

// When mode equals MovePlan::kHandOffMode the plan's cli is "claude", otherwise "codex". The tests
// pass 2 where they expect a "Hand off" button. Each refusal string becomes a MoveRefusal coded
// "dirty", so a non-empty list gives a forward plan that is refused.
AccountsMovePlanView forwardPlan(qint64 mode = 0, QList<QString> refusals = {}) {
    AccountsMovePlanView reply;
    reply.ok = true;
    MovePlan plan;
    plan.to = MoveDestination{"studio", "studio", QString("ana@example.com"), true};
    plan.cli = mode == MovePlan::kHandOffMode ? "claude" : "codex";
    plan.mode = mode;
    plan.why = "studio has the repository and a signed-in account.";
    plan.carries.transcriptBytes = 1'834'112;
    plan.carries.files = 4;
    plan.carries.workspace = WorkspaceSummary{{std::nullopt, "/home/ana/src/atlas"}, QString("main"), "", "", 2, 0, {}};
    plan.leaves = {"The terminal tab here stays open."};
    for (const QString& why : refusals)
        plan.refusals.append(MoveRefusal{"dirty", why});
    reply.plan = plan;
    return reply;
}

// A reply with no forward plan, only a way back from studio; when live, it also carries "Work",
// and otherwise that field is std::nullopt.
AccountsMovePlanView backPlan(bool live) {
    AccountsMovePlanView reply;
    reply.ok = true;
    reply.back = AccountsMoveBack{"studio", live ? std::optional<QString>("Work") : std::nullopt, live};
    return reply;
}

// A reply with ok left at its default, holding only a reason and an optional code. The render test
// shows it both with the code "no-signed-in-account" and without one.
AccountsMovePlanView refusal(std::optional<QString> code) {
    AccountsMovePlanView reply;
    reply.why = "No account is signed in on studio.";
    reply.code = std::move(code);
    return reply;
}

// A request whose last argument is studio, so its id reads "codex:42:studio" in the window test,
// unlike the "codex:42:" of test::codexForward(). The render test uses it for the back plans.
NativeResumeRequest away() {
    return NativeResumeRequest("codex", "42", "Fix the flaky parser", QStringLiteral("studio"));
}

// One panel under test, built on its own store rig, with the heights it reported kept in measured,
// in the order they came.
struct PanelRig {
    StoreRig rig;
    std::unique_ptr<NativeResumeView> panel;
    QList<double> measured;

    // Attaches the fixture page in the given locale and stages the plan on the store before the
    // panel exists, so the panel finds it on creation. Tests that pass std::nullopt queue the
    // transport's answers instead. The panel stays off screen until showListingComputers lifts
    // that.
    PanelRig(const char* locale, std::optional<AccountsMovePlanView> staged, NativeResumeRequest request,
             ColorScheme scheme = ColorScheme::light) {
        rig.attachWith(fixturePage([&](AccountsPageState& p) { p.locale = locale; }));
        rig.store->setDesignMovePlan(std::move(staged));
        panel = std::make_unique<NativeResumeView>(*rig.store, std::move(request),
                                                   [this](double height) { measured.append(height); });
        panel->setAttribute(Qt::WA_DontShowOnScreen);
        KitEnvironment::setScheme(panel.get(), scheme);
    }
    void show() {
        panel->show();
        settleResume();
    }
    // Shown on screen with the keyboard, listing the computers, as the store's request for the panel opens it.
    void showListingComputers() {
        panel->setAttribute(Qt::WA_DontShowOnScreen, false);
        rig.store->setResume(std::make_shared<NativeResumeRequest>(test::codexForward()));
        rig.transport->answer(200, encoded(someMachines()));
        rig.transport->answer(200, encoded(someMachines()));
        show();
        panel->activateWindow();
        EXPECT_TRUE(test::spinUntil([&] { return panel->isActiveWindow(); }, 5s));
    }
    void save(const QString& name) {
        settleResume();
        // Renders at twice the size with a pixel ratio of 2, which gives a 2x image. The image is
        // first filled with the scheme's paper colour so that parts the panel leaves unpainted do
        // not come out transparent.
        QImage image(panel->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        const OmbPalette tokens = OmbPalette::of(KitEnvironment::scheme(panel.get()));
        image.fill(tokens.paper.color());
        panel->render(&image);
        image.save(test::outputPath(QStringLiteral("moves/") + name + QStringLiteral(".png")));
    }
    template <typename T>
    QList<T*> shown() const {
        QList<T*> out;
        for (T* child : panel->findChildren<T*>())
            if (child->isVisibleTo(panel.get()))
                out.append(child);
        return out;
    }
    // Returns the first shown button whose text matches exactly, or nullptr, so tests can assert
    // that a button is there or absent.
    QAbstractButton* button(const QString& text) const {
        for (auto* candidate : shown<QAbstractButton>())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }
};

// The accounts window with the move views plugged in, shown on the rig's store holding the fixture page.
std::unique_ptr<NativeAccountsRoot> movesWindow(StoreRig& rig, const char* locale) {
    // NativeMoveSlots::fill puts the move views into the window's slots. The window is sized to
    // its fixed width and a height of 560, and is shown off screen.
    rig.attachWith(fixturePage([&](AccountsPageState& p) { p.locale = locale; }));
    NativeAccountsSlots views;
    NativeMoveSlots::fill(views);
    auto window = std::make_unique<NativeAccountsRoot>(rig.store.get(), std::move(views));
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->resize(NativeAccountsRoot::kWidth, 560);
    window->show();
    settleResume();
    return window;
}

// Walks one panel from the computer list to a plan, through a change of agent, to a started move.
// It then closes the panel with Escape and checks that the move runs on and ends with no panel
// left.
TEST(NativeResumeView, PlansMovesAndLetsARunningMoveGoOnWhenClosed) {
    PanelRig panel("en_US", std::nullopt, test::codexForward());
    panel.rig.store->setResume(std::make_shared<NativeResumeRequest>(test::codexForward()));
    panel.rig.transport->answer(200, encoded(someMachines()));
    panel.rig.transport->answer(200, encoded(someMachines()));
    panel.show();
    // attic is offline in someMachines, so it is listed but cannot be chosen.
    ASSERT_TRUE(panel.button("studio"));
    EXPECT_FALSE(panel.button("attic")->isEnabled());
    // The plan's answer is queued before the click, so the request the click sends finds it.
    panel.rig.transport->answer(200, encoded(forwardPlan()));
    panel.button("studio")->click();
    settleResume();
    ASSERT_TRUE(panel.button("Move"));
    EXPECT_TRUE(panel.button("Move")->isEnabled());

    // The details stay open while the store publishes.
    auto* details = panel.shown<NativeDisclosure>().value(0);
    ASSERT_TRUE(details);
    details->setExpanded(true);
    // Publishing the page again must not rebuild the disclosure collapsed.
    panel.rig.store->setState(fixturePage([](AccountsPageState& p) { p.locale = "en_US"; }));
    settleResume();
    EXPECT_TRUE(panel.shown<NativeDisclosure>().value(0)->expanded());

    // Another agent plans again, from the user's choice only.
    auto* agents = panel.panel->findChild<QComboBox*>();
    ASSERT_TRUE(agents);
    EXPECT_EQ(agents->currentData().toString(), QStringLiteral("codex"));
    EXPECT_TRUE(test::namedByItsLabel(agents)) << "told by what it chooses, not by the agent it shows";
    // Counting the requests shows that choosing another agent sends exactly one new plan request.
    const auto sent = panel.rig.transport->requests().size();
    panel.rig.transport->answer(200, encoded(forwardPlan(2)));
    // activated is the signal for a pick made by the user, so emitting it stands for one. The
    // queued hand-off plan then brings the "Hand off" button.
    emit agents->activated(agents->findData(QStringLiteral("claude")));
    settleResume();
    EXPECT_EQ(panel.rig.transport->requests().size(), sent + 1);
    ASSERT_TRUE(panel.button("Hand off"));

    // The move starts; while its start is out there are no buttons, and closing leaves it running.
    panel.rig.transport->answer(200, test::startReply(test::running()), 10ms);
    panel.button("Hand off")->click();
    settleResume();
    EXPECT_EQ(panel.shown<NativeMoveProgressView>().size(), 1);
    EXPECT_FALSE(panel.button("Close"));
    EXPECT_FALSE(panel.button("Another move"));
    // Escape while the move runs hides the panel and clears the store's request, but the operation
    // stays in the store, running and not reviewed.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.panel.get(), &escape);
    settleResume();
    EXPECT_FALSE(panel.panel->isVisible());
    EXPECT_FALSE(panel.rig.store->resume());
    ASSERT_EQ(panel.rig.store->moveOperations().size(), 1);
    const auto operation = panel.rig.store->moveOperations().first();
    EXPECT_TRUE(operation->running());
    EXPECT_FALSE(operation->reviewed());
    // Let the move end where nothing is left waiting.
    panel.rig.transport->answer(200, test::moveState(test::ended(test::result("moved", "studio"))));
    panel.rig.passAnswerTime(10ms);
    panel.rig.clock->advance(1s);
    settleResume();
    EXPECT_FALSE(operation->running());
    EXPECT_FALSE(panel.measured.isEmpty());
    // Each height reported over the whole run stays between the flow's least and most heights.
    for (const double height : panel.measured) {
        EXPECT_GE(height, NativeResumeFlow::kLeastHeight);
        EXPECT_LE(height, NativeResumeFlow::kMostHeight);
    }
}

// Tab goes round the panel from control to control, each showing its ring, on the list of computers and on a plan:
// the scrolling column in between is no stop of its own, where the keyboard would vanish from sight.
TEST(NativeResumeView, TabStopsOnlyOnControlsThatShowTheirRing) {
    // On each of the two faces, twelve Tab presses are sent from whichever widget holds focus.
    // Each landing must be neither a scroll area nor a control without a lit focus ring.
    PanelRig panel("en_US", std::nullopt, test::codexForward());
    panel.showListingComputers();
    const auto walkRound = [&](const char* state) {
        for (int step = 0; step < 12; ++step) {
            QWidget* from = QApplication::focusWidget();
            ASSERT_TRUE(from) << state;
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(from, &tab);
            settleResume();
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused) << state;
            EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(focused)) << state << ": Tab stopped on the scroll area";
            const NativeFocusRing* ring = NativeFocusRing::of(focused);
            EXPECT_TRUE(ring && ring->lit()) << state << ": a stop without a ring, "
                                             << focused->metaObject()->className();
        }
    };
    ASSERT_TRUE(panel.button("studio"));
    walkRound("the computers");
    panel.rig.transport->answer(200, encoded(forwardPlan()));
    panel.button("studio")->click();
    settleResume();
    ASSERT_TRUE(panel.button("Move"));
    walkRound("a plan");
}

// A screen reader, reading the panel over the accessibility bus as Orca does, hears the agent picker of a plan by its
// label and its chosen agent, which it finds as the picker's text and as the entry its list selects; another agent
// chosen with the keyboard, and the plan made again for it, is heard in its place.
TEST(NativeResumeView, AScreenReaderHearsTheAgentPickersLabelAndItsAgent) {
    // The same test runs in two roles. As the shown part "resume" it shows the panel and serves
    // it, pressing Down on the focused widget at each ask. Otherwise it acts as the desktop that
    // reads the panel over the bus and asks for "down".
    if (test::shownPart() == u"resume") {
        PanelRig panel("en_US", std::nullopt, test::codexForward());
        panel.showListingComputers();
        ASSERT_TRUE(panel.button("studio"));
        panel.rig.transport->answer(200, encoded(forwardPlan()));
        panel.button("studio")->click();
        settleResume();
        for (NativeDisclosure* group : panel.shown<NativeDisclosure>())
            group->setExpanded(true);
        settleResume();
        auto* agents = panel.panel->findChild<QComboBox*>();
        ASSERT_TRUE(agents);
        agents->setFocus(Qt::TabFocusReason);
        // The plan for the agent chosen next.
        panel.rig.transport->answer(200, encoded(forwardPlan(MovePlan::kHandOffMode)));
        test::serveShown([](const QString&) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(QApplication::focusWidget(), &down);
            settleResume();
        });
        return;
    }
    // SHOW_OR_SKIP decides whether this desktop side runs, with the panel shown as the part
    // "resume".
    test::AccessibilityDesktop desktop;
    SHOW_OR_SKIP(desktop, QStringLiteral("resume"));
    test::expectOnePicker(desktop, QStringLiteral("Agent"), AccountsStore::provider(QStringLiteral("codex")));
    ASSERT_TRUE(desktop.ask(QStringLiteral("down"))) << desktop.failure().toStdString();
    test::expectOnePicker(desktop, QStringLiteral("Agent"), AccountsStore::provider(QStringLiteral("claude")));
}

// A finished operation staged in the store makes the panel show Close. Closing the panel directly
// must neither drop that operation nor mark it reviewed.
TEST(NativeResumeView, DismissedFromOutsideItLetsGoOfNothing) {
    PanelRig panel("en_US", std::nullopt, test::codexForward());
    auto operation = NativeMoveOperation::create(test::codexForward());
    NativeMoveOperationProbe::stage(*operation, test::ended(test::result("moved", "studio")));
    panel.rig.store->setMoveOperations({{operation->request().id(), operation}});
    panel.show();
    ASSERT_TRUE(panel.button("Close"));
    panel.panel->close(); // as the window does when the store's request is cleared
    settleResume();
    EXPECT_EQ(panel.rig.store->moveOperations().size(), 1);
    EXPECT_FALSE(operation->reviewed());
}

// The window keeps at most one visible panel, replaces it when the store's request changes, and
// hides it when the request is cleared from either side.
TEST(NativeResumeView, TheWindowShowsAPanelPerRequestAndDropsItWithTheRequest) {
    StoreRig rig;
    const auto shown = movesWindow(rig, "en_US");
    NativeAccountsRoot& window = *shown;
    // The visible panels under the window, counted each time it is called, so hidden or deleted
    // panels drop out.
    const auto panels = [&] {
        QList<NativeResumeView*> open;
        for (auto* panel : window.window()->findChildren<NativeResumeView*>())
            if (panel->isVisible())
                open.append(panel);
        return open;
    };

    rig.transport->answer(200, encoded(someMachines()));
    rig.transport->answer(200, encoded(someMachines()));
    rig.store->setResume(std::make_shared<NativeResumeRequest>(test::codexForward()));
    settleResume();
    ASSERT_EQ(panels().size(), 1);
    QPointer<NativeResumeView> first = panels()[0];
    // test::codexForward() leaves the request's last part empty, hence the trailing colon.
    EXPECT_EQ(first->flow().request().id(), QStringLiteral("codex:42:"));

    // Another request: a fresh panel for it.
    rig.transport->answer(200, encoded(backPlan(false)));
    rig.store->setResume(std::make_shared<NativeResumeRequest>(away()));
    settleResume();
    ASSERT_EQ(panels().size(), 1);
    EXPECT_EQ(panels()[0]->flow().request().id(), QStringLiteral("codex:42:studio"));
    // The QPointer is null if the first panel was deleted, so either a deleted panel or a hidden
    // one passes.
    EXPECT_TRUE(!first || !first->isVisible());

    // Its close button clears the request; clearing the request closes the next one.
    panels()[0]->flow().close();
    settleResume();
    EXPECT_FALSE(rig.store->resume());
    EXPECT_TRUE(panels().isEmpty());
    rig.transport->answer(200, encoded(someMachines()));
    rig.transport->answer(200, encoded(someMachines()));
    rig.store->setResume(std::make_shared<NativeResumeRequest>(test::codexForward()));
    settleResume();
    ASSERT_EQ(panels().size(), 1);
    rig.store->setResume(nullptr);
    settleResume();
    EXPECT_TRUE(panels().isEmpty());
}

// The window opens the panel once the panel's first answer (the computers) came, at the height that answer gives it
// from its first frame: shown before, it would open at the height of its title alone and grow a moment later. A
// service that does not answer within the wait leaves the panel to open without it, at the height of what it shows
// then, which the answer changes once: at its tallest, it would open only to shrink.
TEST(NativeResumeView, TheWindowOpensThePanelWithItsFirstAnswerAtItsHeight) {
    // Runs once with the answers arriving within the window's wait and once with the clock moved
    // past it before they come.
    constexpr auto kAnswerTakes = 50ms;
    for (const bool soon : {true, false}) {
        SCOPED_TRACE(soon ? "answered soon" : "answered past the wait");
        StoreRig rig;
        const auto shown = movesWindow(rig, "en_US");
        // Both answers are held back 50ms, so right after the request the panel exists but must
        // stay hidden.
        rig.transport->answer(200, encoded(someMachines()), kAnswerTakes);
        rig.transport->answer(200, encoded(someMachines()), kAnswerTakes);
        rig.store->setResume(std::make_shared<NativeResumeRequest>(test::codexForward()));
        auto* panel = shown->window()->findChild<NativeResumeView*>();
        ASSERT_TRUE(panel);
        test::ShownHeights heights;
        panel->installEventFilter(&heights);
        settleResume();
        EXPECT_FALSE(panel->isVisible()) << "shown before its answer";
        if (soon) {
            rig.passAnswerTime(kAnswerTakes);
            settleResume();
            ASSERT_TRUE(panel->isVisible());
        } else {
            // Past NativePage::kAnswerWait with no answer, the panel opens at the flow's least
            // height, and the late answer then changes it exactly once.
            rig.clock->advance(NativePage::kAnswerWait);
            settleResume();
            ASSERT_TRUE(panel->isVisible()) << "still waiting past the wait";
            EXPECT_EQ(heights.seen, QList<int>{int(NativeResumeFlow::kLeastHeight)}) << "opened at its title's height";
            rig.passAnswerTime(kAnswerTakes);
            settleResume();
        }
        ASSERT_TRUE(panel->flow().machines());
        const int height = panel->height();
        EXPECT_LT(height, int(NativeResumeFlow::kMostHeight)) << "three computers fit a shorter panel";
        ASSERT_FALSE(heights.seen.isEmpty());
        EXPECT_EQ(heights.seen.last(), height);
        // heights.seen holds each height the panel was shown at; 0 changes when it waited for the
        // answer, 1 when it opened without it.
        EXPECT_EQ(test::heightChanges(heights.seen), soon ? 0 : 1) << testing::PrintToString(heights.seen);
    }
}

// Over the window the panel is a sheet of it: a dialog of that window under its own title, with no frame of its
// own, so its header's button is its one close; Escape closes it as that button does and goes no further.
TEST(NativeResumeView, IsASheetOfTheWindowWithOneCloseAndEscapeClosesIt) {
    // The title is checked in both languages; the close is counted by its English or French
    // tooltip.
    for (const auto& [locale, title] : {std::pair{"en_US", QStringLiteral("Resume elsewhere")},
                                        std::pair{"fr_FR", QStringLiteral("Reprendre ailleurs")}}) {
        StoreRig rig;
        const auto shown = movesWindow(rig, locale);
        NativeAccountsRoot& window = *shown;
        rig.transport->answer(200, encoded(someMachines()));
        rig.transport->answer(200, encoded(someMachines()));
        rig.store->setResume(std::make_shared<NativeResumeRequest>(test::codexForward()));
        settleResume();
        auto* panel = window.window()->findChild<NativeResumeView*>();
        ASSERT_TRUE(panel && panel->isVisible()) << locale;
        EXPECT_EQ(panel->parentWidget(), window.window());
        EXPECT_EQ(panel->windowType(), Qt::Dialog);
        EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(panel->windowTitle(), title);
        EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
        // A framed window would add its own close, so exactly one button with that tooltip means
        // the header's is the only one.
        int closes = 0;
        for (const QAbstractButton* button : panel->findChildren<QAbstractButton*>())
            closes += button->toolTip() == QStringLiteral("Close") || button->toolTip() == QStringLiteral("Fermer");
        EXPECT_EQ(closes, 1) << locale;

        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &escape);
        settleResume();
        // An accepted Escape does not travel on to the window, which stays visible while the
        // request is cleared.
        EXPECT_TRUE(escape.isAccepted());
        EXPECT_FALSE(rig.store->resume()) << "closed as by its button";
        EXPECT_TRUE(window.isVisible());
    }
}

// Every face of the panel, for a person to look at.
TEST(NativeResumeRender, ThePanelInBothSchemesAndLanguages) {
    // A move that has already ended as "moved" to studio, for the finished face.
    auto finished = [] {
        auto operation = NativeMoveOperation::create(test::codexForward());
        NativeMoveOperationProbe::stage(*operation, test::ended(test::result("moved", "studio")));
        return operation;
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const char* locale : {"en_US", "fr_FR"}) {
            // For example "-" + the scheme's name + "-en"; each saved file name ends with it.
            const QString suffix = QStringLiteral("-%1-%2").arg(test::schemeName(scheme), QString(locale).left(2));
            // Each row stages a reply, picks the request from away for the back plans, and may
            // open the details.
            const struct {
                const char* name;
                std::optional<AccountsMovePlanView> staged;
                bool bringBack;
                bool openDetails;
            } plans[] = {
                {"resume-forward-move", forwardPlan(), false, true},
                {"resume-forward-hand-off", forwardPlan(2), false, false},
                {"resume-forward-refusal", forwardPlan(0, {"The working tree has changes that are not saved."}), false,
                 false},
                {"resume-back", backPlan(false), true, false},
                {"resume-back-live", backPlan(true), true, false},
                {"resume-refused-sign-in", refusal(QString("no-signed-in-account")), false, false},
                {"resume-refused", refusal(std::nullopt), true, false},
            };
            for (const auto& row : plans) {
                PanelRig panel(locale, row.staged, row.bringBack ? away() : test::codexForward(), scheme);
                panel.show();
                // cutTexts gathers the texts that do not fit their widgets; any hit fails with its
                // description.
                const QList<test::CutText> cut = test::cutTexts(*panel.panel);
                EXPECT_TRUE(cut.isEmpty()) << row.name << suffix.toStdString() << "\n" << test::describe(cut);
                if (row.openDetails) {
                    // The open details make the panel scroll: the column loses the scroll bar's width.
                    for (auto* group : panel.shown<NativeDisclosure>())
                        group->setExpanded(true);
                    settleResume();
                    const QList<test::CutText> open = test::cutTexts(*panel.panel);
                    EXPECT_TRUE(open.isEmpty()) << row.name << suffix.toStdString() << " open\n"
                                                << test::describe(open);
                    auto* area = panel.panel->findChild<QScrollArea*>();
                    ASSERT_TRUE(area);
                    // The open details are saved again, scrolled to the bottom as "-end", and the
                    // panel is scrolled back to the top before its main save.
                    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                    panel.save(QString::fromUtf8(row.name) + suffix + QStringLiteral("-end"));
                    area->verticalScrollBar()->setValue(0);
                }
                panel.save(QString::fromUtf8(row.name) + suffix);
                // Only a forward plan's action, the move or the hand-off, is of the large size.
                const bool forward = QString::fromUtf8(row.name).startsWith(u"resume-forward");
                for (const auto* button : panel.shown<NativeProminentButton>())
                    EXPECT_EQ(button->controlSize() == NativeProminentButton::Size::large, forward)
                        << row.name << " " << button->text().toStdString();
            }
            {
                PanelRig panel(locale, std::nullopt, test::codexForward(), scheme);
                // An empty machine list gives the picker with no computers.
                panel.rig.transport->answer(200, encoded(AccountsMachinesView{}));
                panel.rig.transport->answer(200, encoded(AccountsMachinesView{}));
                panel.show();
                panel.save(QStringLiteral("resume-picker-empty") + suffix);
            }
            {
                PanelRig panel(locale, std::nullopt, test::codexForward(), scheme);
                panel.rig.transport->answer(200, encoded(someMachines()));
                panel.rig.transport->answer(200, encoded(someMachines()));
                panel.show();
                panel.save(QStringLiteral("resume-picker") + suffix);
                // The plan is held back 10ms so choosing "mini" saves the loading face. The later
                // passAnswerTime delivers it before the rig is torn down.
                panel.rig.transport->answer(200, encoded(forwardPlan()), 10ms);
                panel.panel->flow().choose("mini");
                panel.save(QStringLiteral("resume-picker-loading") + suffix);
                panel.rig.passAnswerTime(10ms);
            }
            {
                PanelRig panel(locale, std::nullopt, test::codexForward(), scheme);
                const auto operation = finished();
                // The finished operation is in the store under its request's id before the panel
                // shows, so it opens on the result.
                panel.rig.store->setMoveOperations({{operation->request().id(), operation}});
                panel.show();
                panel.save(QStringLiteral("resume-finished") + suffix);
            }
        }
    }
}

} // namespace
} // namespace ombrix
