/*
 * Tests the widgets built on the move readings: the follow-up list of held moves, the progress
 * view and a sheet of rendered states. `pageWithCli` sets the page with a CLI wrapper,
 * `stagedMove` forces an operation's state, `hold` puts operations into the store by request id,
 * and `shown` gathers children not marked hidden. Views set WA_DontShowOnScreen so that `show()`
 * runs their show logic off screen. After a state change, the tests pump the event loop and post
 * deferred deletes, so rebuilt widgets appear and replaced ones are really deleted before checks.
 */
#include "accounts/moves/ui/NativeMoveFollowUp.h"
#include "accounts/moves/ui/NativeMoveProgressView.h"
#include "accounts/moves/ui/NativeMoveReturnButton.h"
#include "accounts/secondary/ui/NativeFlowMessage.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeLinkButton.h"
#include "design/ui/NativeSpinner.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeSurface.h"
#include "design/ui/NativeTone.h"

#include "MoveRender.h"
#include "MoveTestSupport.h"
#include "support/TextFits.h"

#include <QAccessible>
#include <QClipboard>
#include <QLabel>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::fixturePage;
using test::StoreRig;

// Like the readings test's page helper, but it also sets a CLI wrapper, and it writes every flag
// on each call.
void pageWithCli(StoreRig& rig, const char* locale, bool fleet = false, bool hidden = false) {
    rig.store->setState(fixturePage([&](AccountsPageState& p) {
        p.locale = locale;
        p.fleet = fleet;
        p.emailsHidden = hidden;
        p.cli = CliWrapperView{"here", "/home/ana/.local/bin/ombrix"};
    }));
}

// The request overload lets a test hold several moves with distinct ids; the other overload uses
// the codexForward request.
std::shared_ptr<NativeMoveOperation> stagedMove(NativeResumeRequest request, std::optional<AccountsMoveState> state,
                                            std::optional<QString> error = std::nullopt, bool lost = false) {
    auto operation = NativeMoveOperation::create(std::move(request));
    NativeMoveOperationProbe::stage(*operation, std::move(state), std::move(error), lost);
    return operation;
}

std::shared_ptr<NativeMoveOperation> stagedMove(std::optional<AccountsMoveState> state,
                                            std::optional<QString> error = std::nullopt, bool lost = false) {
    return stagedMove(test::codexForward(), std::move(state), std::move(error), lost);
}

// Replaces the store's whole set of held operations with these, keyed by request id; two
// operations with one id keep only the later one, since QMap insert replaces.
void hold(AccountsStore& store, const QList<std::shared_ptr<NativeMoveOperation>>& operations) {
    QMap<QString, std::shared_ptr<NativeMoveOperation>> held;
    for (const auto& operation : operations)
        held.insert(operation->request().id(), operation);
    store.setMoveOperations(held);
}

// Keeps children whose own hidden flag is clear, so parts the view has hidden are left out of the
// count.
template <typename T>
QList<T*> shown(QWidget& root) {
    QList<T*> out;
    for (T* child : root.findChildren<T*>())
        if (!child->isHidden())
            out.append(child);
    return out;
}

// Checks that the follow-up list follows the store's held moves: hidden when empty, sorted rows,
// and clicking a row reopens that move.
TEST(NativeMoveFollowUp, ListsHeldMovesByKeyAndReopensTheOneClicked) {
    StoreRig rig;
    pageWithCli(rig, "en");
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* list = new NativeMoveFollowUp(*rig.store, &window);
    window.show();
    EXPECT_TRUE(list->isHidden()); // no move held

    auto forward = stagedMove(test::codexForward(), test::running());
    auto back = stagedMove(NativeResumeRequest("claude", "7", "Plan the release", QStringLiteral("mini")),
                       test::ended(test::result("back")));
    hold(*rig.store, {forward, back});
    // Holding moves must show the list without any other call.
    EXPECT_FALSE(list->isHidden());
    const auto rows = list->rows();
    ASSERT_EQ(rows.size(), 2);
    // Keys begin with the agent kind: claude before codex.
    EXPECT_EQ(rows[0]->operation().request().id(), QStringLiteral("claude:7:mini"));
    // A request with no machine still keeps the trailing colon in its id.
    EXPECT_EQ(rows[1]->operation().request().id(), QStringLiteral("codex:42:"));
    EXPECT_TRUE(rows[1]->reading()->spinner);
    EXPECT_EQ(rows[0]->reading()->action, QStringLiteral("View result"));

    // Clicking sets the store's resume request to that row's request, title included.
    rows[0]->click();
    ASSERT_TRUE(rig.store->resume());
    EXPECT_EQ(rig.store->resume()->id(), QStringLiteral("claude:7:mini"));
    EXPECT_EQ(rig.store->resume()->title, QStringLiteral("Plan the release"));

    // A reviewed move has no row; the last one gone, the list goes.
    back->setReviewed(true);
    ASSERT_EQ(list->rows().size(), 1);
    EXPECT_EQ(list->rows()[0]->operation().request().id(), QStringLiteral("codex:42:"));
    // Holding nothing empties the rows and hides the list.
    hold(*rig.store, {});
    EXPECT_TRUE(list->rows().isEmpty());
    EXPECT_TRUE(list->isHidden());
}

// A follow-up list with no parent must stay invisible however many moves are held, so it never
// becomes a top-level window.
TEST(NativeMoveFollowUp, WithoutAParentItNeverOpensAWindowOfItsOwn) {
    StoreRig rig;
    hold(*rig.store, {stagedMove(test::running())});
    NativeMoveFollowUp list(*rig.store);
    EXPECT_FALSE(list.isVisible());
    hold(*rig.store, {stagedMove(test::running()), stagedMove(NativeResumeRequest("claude", "1", "x"), std::nullopt)});
    EXPECT_FALSE(list.isVisible());
    // Placed in a window, it shows while moves are held.
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    list.setParent(&window);
    window.show();
    EXPECT_TRUE(list.isVisible());
    // The window is declared after `list`, so it is destroyed first and would delete `list` as its
    // child; unparenting here avoids a second deletion of the stack object.
    list.setParent(nullptr);
}

// Checks that the previous-steps group keeps its open state when the view rebuilds, and that an
// unchanged state rebuilds nothing.
TEST(NativeMoveProgressView, KeepsThePreviousStepsOpenAcrossUpdatesAndRedrawsOnlyOnChange) {
    StoreRig rig;
    pageWithCli(rig, "en");
    auto operation = stagedMove(test::running({"One", "Two", "Three"}));
    NativeMoveProgressView view(*rig.store, operation);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    auto groups = shown<NativeDisclosure>(view);
    ASSERT_EQ(groups.size(), 1);
    // The group starts collapsed, with its content hidden until the header is clicked.
    EXPECT_FALSE(groups[0]->expanded());
    EXPECT_TRUE(groups[0]->content()->isHidden());
    groups[0]->header()->click();
    EXPECT_TRUE(view.previousStepsOpen());

    // The same state again draws nothing anew.
    const QPointer<NativeDisclosure> before = groups[0];
    // Staging an equal state and flushing deferred deletes must leave the old group alive, which
    // proves nothing was redrawn.
    NativeMoveOperationProbe::stage(*operation, test::running({"One", "Two", "Three"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before);

    // A fourth step changes the state, so the group is replaced; the new one must open again and
    // hold three previous steps: One, Two and Three.
    NativeMoveOperationProbe::stage(*operation, test::running({"One", "Two", "Three", "Four"}));
    QCoreApplication::processEvents(); // widgets added to a shown view show on the next turn of the loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(before);
    groups = shown<NativeDisclosure>(view);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_TRUE(groups[0]->expanded());
    EXPECT_FALSE(groups[0]->content()->isHidden());
    EXPECT_EQ(groups[0]->content()->findChildren<NativeFlowMessage*>().size(), 3);
}

// The headlines ("Moving…", the result's title) are drawn in the scheme's text colour, whatever the palette the
// window was given: light on the dark sheet, dark on the light one.
TEST(NativeMoveProgressView, HeadlinesTakeTheSchemesTextColour) {
    // A running headline and a stopped result's title, each checked in both schemes.
    const std::pair<const char*, AccountsMoveState> states[] = {
        {"Moving\u2026", test::running()},
        {"Move interrupted", test::ended(test::result(QStringLiteral("stopped")))},
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const auto& [headline, state] : states) {
            // A fresh store and view per case, so no scheme or palette leaks from one case to the
            // next.
            StoreRig rig;
            pageWithCli(rig, "en");
            NativeMoveProgressView view(*rig.store, stagedMove(state));
            view.setAttribute(Qt::WA_DontShowOnScreen);
            // The scheme is set before show, so the first paint already uses it.
            KitEnvironment::setScheme(&view, scheme);
            view.show();
            view.grab(); // painted once, as on screen
            const QLabel* label = nullptr;
            for (const QLabel* candidate : view.findChildren<QLabel*>())
                if (candidate->text() == QString::fromUtf8(headline))
                    label = candidate;
            ASSERT_TRUE(label) << headline;
            // The label's text colour must equal the primary tone for the view's scheme, not a
            // colour taken from the window's palette.
            EXPECT_EQ(label->palette().color(QPalette::WindowText), nativeColor(NativeTone::primary, &view))
                << headline << (scheme == ColorScheme::dark ? " dark" : " light");
        }
    }
}

// Checks that the view-conversations button clears the resume request before routing to the fleet.
TEST(NativeMoveProgressView, ViewConversationsDismissesThePanelThenOpensTheFleet) {
    StoreRig rig;
    pageWithCli(rig, "en", true);
    // A resume request is set first so that clearing it emits a change the test can record.
    rig.store->setResume(std::make_shared<NativeResumeRequest>(test::codexForward()));
    QList<QString> order;
    // Each resume change is logged as set or cleared, and each route change as "route", so the
    // order of the two signals can be compared.
    QObject::connect(rig.store.get(), &AccountsStore::resumeChanged, [&] {
        order << (rig.store->resume() ? QStringLiteral("resume set") : QStringLiteral("resume cleared"));
    });
    QObject::connect(rig.store.get(), &AccountsStore::routeChanged, [&] { order << QStringLiteral("route"); });
    auto operation = stagedMove(test::ended(test::result("handed")));
    auto view = std::make_unique<NativeMoveProgressView>(*rig.store, operation);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    // The window dismisses the panel, and the view with it, as soon as the request is cleared.
    QObject::connect(rig.store.get(), &AccountsStore::resumeChanged, [&] { view.reset(); });
    NativeLinkButton* button = nullptr;
    for (auto* candidate : shown<NativeLinkButton>(*view))
        if (candidate->text() == QStringLiteral("View conversations"))
            button = candidate;
    ASSERT_TRUE(button);
    // The click's own handler destroys the view that owns the button; the click must return
    // without touching it again.
    button->click();
    EXPECT_FALSE(view);
    // Exactly one resume change and one route change, in that order.
    EXPECT_EQ(order, (QList<QString>{"resume cleared", "route"}));
    EXPECT_FALSE(rig.store->resume());
    EXPECT_EQ(rig.store->route(), AccountsRoute::fleet());
}

// Checks that the copy button shows the command in its tooltip, tells it unchanged to assistive
// technology and puts it on the clipboard.
TEST(NativeMoveProgressView, CopyCommandShowsItsExactLineAndCopiesIt) {
    StoreRig rig;
    // `attachWith` sets the page here in place of `setState`.
    rig.attachWith(fixturePage([](AccountsPageState& p) {
        p.locale = "en";
        p.cli = CliWrapperView{"here", "/x"};
    }));
    auto made = test::result("ordered");
    made.next = QStringLiteral("ombrix resume codex 42 --note '<b>a & b</b>'");
    auto operation = stagedMove(test::ended(made));
    NativeMoveProgressView view(*rig.store, operation);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    NativeLinkButton* button = nullptr;
    for (auto* candidate : shown<NativeLinkButton>(view))
        if (candidate->text() == QStringLiteral("Copy command"))
            button = candidate;
    ASSERT_TRUE(button);
    // The tooltip is rich text, so the command's `<`, `>` and `&` must appear escaped to be shown
    // literally.
    EXPECT_TRUE(button->toolTip().contains(QStringLiteral("--note '&lt;b&gt;a &amp; b&lt;/b&gt;'")));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description), *made.next)
        << "told to assistive technologies as it is";
    button->click();
    // The clipboard is read only once the store shows a notice, which is waited for with the event
    // loop running.
    ASSERT_TRUE(test::spinUntil([&] { return rig.store->notice().has_value(); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *made.next);
}

// Checks that the spinner runs only while the view is shown, and that state changes after the view
// or its store is gone are harmless.
TEST(NativeMoveProgressView, SpinnersTickOnlyWhileSeenAndAGoneStoreOrViewIsNeverTouched) {
    StoreRig rig;
    pageWithCli(rig, "en");
    auto operation = stagedMove(std::nullopt);
    // A move that has not reported yet, which shows exactly one spinner.
    auto view = std::make_unique<NativeMoveProgressView>(*rig.store, operation);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    auto spinners = view->findChildren<NativeSpinner*>();
    ASSERT_EQ(spinners.size(), 1);
    // Not yet shown, so not animating; hiding stops it again.
    EXPECT_FALSE(spinners[0]->animating());
    view->show();
    EXPECT_TRUE(spinners[0]->animating());
    view->hide();
    EXPECT_FALSE(spinners[0]->animating());
    view->show();
    // A result removes the spinner once the posted deletes are flushed.
    NativeMoveOperationProbe::stage(*operation, test::ended(test::result("moved")));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view->findChildren<NativeSpinner*>().isEmpty());
    // A change after the view is gone reaches nothing.
    view.reset();
    NativeMoveOperationProbe::stage(*operation, test::running());
    // And a view that outlives its store draws what it had.
    auto late = std::make_unique<NativeMoveProgressView>(*rig.store, operation);
    rig.store.reset();
    // Staged after the store is reset, so the view keeps its running reading and does not pick up
    // the ended state.
    NativeMoveOperationProbe::stage(*operation, test::ended(test::result("moved")));
    EXPECT_EQ(late->reading().body, NativeMoveProgressReading::Body::running);
}

// Every state of the progress view on one sheet, for a person to look at.
TEST(NativeMoveRender, ProgressAndFollowUpInBothSchemesAndLanguages) {
    // Same edit-a-copy helper as in the readings test.
    auto with = [](AccountsMoveResult made, const std::function<void(AccountsMoveResult&)>& edit) {
        edit(made);
        return made;
    };
    // A result with every optional line filled in; only a stopped move gets a detail, and only a
    // hand-off that did not start gets a start error.
    auto full = [&](const char* outcome, std::optional<bool> started = std::nullopt) {
        return with(test::result(outcome, "studio"), [&](AccountsMoveResult& m) {
            m.started = started;
            m.cwd = QStringLiteral("/home/ana/src/atlas");
            m.settled = false;
            m.next = QStringLiteral("ombrix resume codex 42");
            if (QString::fromUtf8(outcome) == u"stopped")
                m.detail = QStringLiteral("The move was interrupted before the conversation was copied.");
            if (QString::fromUtf8(outcome) == u"handed" && started != true)
                m.startError = QStringLiteral("The agent did not start on studio.");
        });
    };
    AccountsMoveState errorPhase;
    errorPhase.phase = "error";
    errorPhase.text = QStringLiteral("studio could not take the conversation.");
    // The three step texts; slices of them feed the one-step, three-step and missed-status states.
    const QList<QString> three = {"Preparing the conversation…", "Copying the transcript to studio…",
                                  "Starting the agent on studio…"};
    struct Sheet {
        const char* name;
        QList<std::pair<const char*, std::function<std::shared_ptr<NativeMoveOperation>()>>> states;
        bool fleet;
    };
    // Three sheets of states; only the full-results sheet offers the fleet, so its fleet buttons
    // appear.
    const QList<Sheet> sheets = {
        {"progress-running",
         {{"starting", [] { return stagedMove(std::nullopt); }},
          {"running, 1 step", [&] { return stagedMove(test::running({three[0]})); }},
          {"running, 3 steps", [&] { return stagedMove(test::running(three)); }},
          {"a missed status",
           [&] { return stagedMove(test::running(three.mid(0, 2)), QString("Move status unavailable")); }},
          {"refused", [] { return stagedMove(std::nullopt, QString("Move refused")); }},
          {"the error phase", [&] { return stagedMove(errorPhase); }},
          {"lost", [&] { return stagedMove(test::running(), QString("Move status unavailable"), true); }}},
         false},
        {"progress-results-plain",
         {{"moved", [&] { return stagedMove(test::ended(test::result("moved", "studio"))); }},
          {"back", [&] { return stagedMove(test::ended(test::result("back", "studio"))); }},
          {"ordered", [&] { return stagedMove(test::ended(test::result("ordered", "studio"))); }},
          {"handed, started",
           [&] {
               return stagedMove(test::ended(with(test::result("handed", "studio"), [](auto& m) { m.started = true; })));
           }},
          {"handed, not started", [&] { return stagedMove(test::ended(test::result("handed", "studio"))); }},
          {"stopped", [&] { return stagedMove(test::ended(test::result("stopped", "studio"))); }},
          {"unknown outcome", [&] { return stagedMove(test::ended(test::result("teleported", "studio"))); }}},
         false},
        {"progress-results-full",
         {{"moved, warning, next", [&] { return stagedMove(test::ended(full("moved"))); }},
          {"ordered, warning, next", [&] { return stagedMove(test::ended(full("ordered"))); }},
          {"handed, not started, fleet", [&] { return stagedMove(test::ended(full("handed"))); }},
          {"stopped, fleet", [&] { return stagedMove(test::ended(full("stopped"))); }}},
         true},
    };
    // Each sheet is rendered four times, two schemes by two languages, saved as
    // moves/<sheet>-<scheme>-<locale>.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const char* locale : {"en", "fr"}) {
            const QString suffix = QStringLiteral("-%1-%2").arg(test::schemeName(scheme), locale);
            for (const Sheet& sheet : sheets) {
                StoreRig rig;
                pageWithCli(rig, locale, sheet.fleet);
                auto canvas = test::paper(scheme);
                // Holds every operation made for this sheet until it has been rendered.
                QList<std::shared_ptr<NativeMoveOperation>> keep;
                for (const auto& [name, make] : sheet.states) {
                    keep.append(make());
                    canvas->layout()->addWidget(test::caption(QString::fromUtf8(name), scheme));
                    auto* view = new NativeMoveProgressView(*rig.store, keep.last());
                    canvas->layout()->addWidget(new NativeSurface(view));
                    // The three-step state is opened so its previous steps appear on the sheet.
                    if (QString::fromUtf8(name) == u"running, 3 steps")
                        view->findChild<NativeDisclosure*>()->setExpanded(true);
                }
                const QImage image = test::renderPng(*canvas, QStringLiteral("moves/%1%2").arg(sheet.name, suffix));
                EXPECT_FALSE(image.isNull());
                // No text on any progress sheet may be cut short.
                const QList<test::CutText> cut = test::cutTexts(*canvas);
                EXPECT_TRUE(cut.isEmpty()) << sheet.name << suffix.toStdString() << "\n" << test::describe(cut);
            }
            // The follow-up list with a running move, a failed one and a finished one.
            StoreRig rig;
            pageWithCli(rig, locale);
            auto canvas = test::paper(scheme);
            // Three held moves: one running, one in the error phase and one moved, whose title is
            // made too long for a row.
            hold(
                *rig.store,
                {stagedMove(test::codexForward(), test::running()),
                 stagedMove(NativeResumeRequest("claude", "7", "Plan the release", QStringLiteral("studio")), errorPhase),
                 stagedMove(NativeResumeRequest("gemini", "9", "Retry the crawler's failed pages with a much longer title"),
                        test::ended(test::result("moved", "studio")))});
            canvas->layout()->addWidget(new NativeMoveFollowUp(*rig.store));
            const QImage image = test::renderPng(*canvas, QStringLiteral("moves/follow-up%1").arg(suffix));
            // The render must be taller than twelve paddings of a return button, 3 * 2 * padding *
            // 2, as a floor for three laid-out rows.
            EXPECT_GT(image.height(), 3 * 2 * NativeMoveReturnButton::padding * 2);
            // A row keeps to one line: only the title made too long for it is cut.
            const QList<test::CutText> cut = test::cutTexts(*canvas);
            // Exactly one text may be cut, and it must be the long title.
            ASSERT_EQ(cut.size(), 1) << "follow-up" << suffix.toStdString() << "\n" << test::describe(cut);
            EXPECT_TRUE(cut[0].text.contains(u"much longer title")) << test::describe(cut);
        }
    }
}

} // namespace
} // namespace ombrix
