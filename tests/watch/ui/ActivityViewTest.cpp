/*
 * Tests the assembled activity view on models built from test frames. It covers which blocks each
 * situation shows and how cards and rows follow the projects. It checks in-place updates that keep
 * widgets, hover, press and scroll position, language and busy changes coming from the store, and
 * sizing with and without a scroll area. It also checks that no text is cut at the window size.
 * The view's accessors expose its parts, so tests read visibility, texts and tooltips directly,
 * while the rig counts opened sessions and goodbyes.
 */
#include "ActivityRender.h"

#include "design/ui/PillButton.h"
#include "support/TextFits.h"
#include "watch/ui/ActivityBlocks.h"
#include "watch/ui/LeftoverRow.h"
#include "watch/ui/SessionRow.h"
#include "watch/ui/ShareGauge.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// What each block of the view shows, in one line per situation.
struct Seen {
    bool note;
    bool columns;
    // The number of project cards the view holds, counted whether or not they show.
    int cards;
    bool leftovers;
    // The number of leftover rows held, not whether the leftover block shows.
    int items;
    bool kept;
    bool goodbye;
    bool read;
    bool stop;
    bool gauge;
    // The defaulted comparison lets one EXPECT_EQ check a whole situation at once.
    friend bool operator==(const Seen&, const Seen&) = default;
};

// isVisibleTo(&view) asks whether each part would show when the view shows, so the result does not
// depend on the window being on screen.
Seen seen(const ActivityView& view) {
    return {view.note()->isVisibleTo(&view),
            view.columns()->isVisibleTo(&view),
            int(view.cards().size()),
            view.leftovers()->isVisibleTo(&view),
            int(view.leftovers()->rows().size()),
            view.leftovers()->kept()->isVisibleTo(&view),
            view.leftovers()->goodbye()->isVisibleTo(&view),
            view.read()->isVisibleTo(&view),
            view.stop()->isVisibleTo(&view),
            view.head()->gauge()->isVisibleTo(&view)};
}

// With no frame or an unreadable one, only the note shows. An idle frame adds the read part, and
// the stop button only when there are leftovers. A running frame trades the note for columns,
// cards and the head gauge. Running with no leftovers and no goodbye still shows the leftover
// block and its kept part, but no stop button.
TEST(ActivityView, EachSituationShowsItsHeadContentAndFoot) {
    AgentsFrame unreadable = test::busyFrame();
    unreadable.read = false;
    AgentsFrame idleWithout = test::idleFrame();
    idleWithout.leftovers.items.clear();
    AgentsFrame runningWithout = test::busyFrame();
    runningWithout.leftovers.items.clear();
    runningWithout.goodbye.reset();
    const struct {
        const char* name;
        std::optional<AgentsFrame> frame;
        Seen expected;
    } rows[] = {
        {"no frame", std::nullopt, {true, false, 0, false, 0, false, false, false, false, false}},
        {"unreadable", unreadable, {true, false, 0, false, 0, false, false, false, false, false}},
        {"no agent, nothing left", idleWithout, {true, false, 0, false, 0, false, false, true, false, false}},
        {"no agent, two leftovers", test::idleFrame(), {true, false, 0, true, 2, false, false, true, true, false}},
        {"running", test::busyFrame(), {false, true, 2, true, 2, true, true, true, true, true}},
        {"running, nothing left", runningWithout, {false, true, 2, true, 0, true, false, true, false, true}},
    };
    for (const auto& row : rows) {
        test::ViewRig rig(row.frame);
        ActivityView view(rig.model.get(), false);
        test::layOut(view, ColorScheme::light);
        EXPECT_EQ(seen(view), row.expected) << row.name;
        // The head title stays "Activity" in every situation, including without a frame.
        EXPECT_EQ(view.head()->shown().title, "Activity");
    }
}

// Cards follow the frame's projects in order. A project's path becomes its header tooltip. The
// appended project without sessions gets a third card with no rows.
TEST(ActivityView, ProjectCardsFollowThePage) {
    AgentsFrame frame = test::busyFrame();
    frame.projects.append(AgentProject{QStringLiteral("/srv/empty"), QStringLiteral("empty"), 0, 0, {}});
    test::ViewRig rig(frame);
    ActivityView view(rig.model.get(), false);
    test::layOut(view, ColorScheme::light);
    const QList<ActivityProjectCard*> cards = view.cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->header()->toolTip(), "/home/robin/lantern");
    EXPECT_EQ(cards[1]->header()->toolTip(), "") << "no path, no tooltip";
    EXPECT_EQ(cards[1]->rows().size(), 2);
    EXPECT_TRUE(cards[1]->rows()[1]->session().nested);
    EXPECT_TRUE(cards[2]->rows().isEmpty()) << "a project without sessions is its header alone";
    EXPECT_EQ(cards[0]->header()->shown().bytes, "1.2 GB");

    // A click on a row opens that session; a click on a leftover row does nothing.
    SessionRow* nested = cards[1]->rows()[1];
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), nested->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), nested->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(nested, &press);
    QCoreApplication::sendEvent(nested, &release);
    LeftoverRow* leftover = view.leftovers()->rows()[0];
    QMouseEvent pressLeft(QEvent::MouseButtonPress, QPointF(3, 3), leftover->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
    // Only a press reaches the leftover row. The single pid opened afterwards shows the nested
    // row's click counted while the leftover press did nothing.
    QCoreApplication::sendEvent(leftover, &pressLeft);
    EXPECT_EQ(rig.opened, QList<qint32>({4203}));
}

// With a scroll area and a window of minimum size, the content overflows. A scroll position of 40
// can then be set and checked again after the update.
TEST(ActivityView, ANewFrameUpdatesInPlace) {
    test::ViewRig rig(test::busyFrame());
    ActivityView view(rig.model.get(), true);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(ActivityView::kMinimumWidth, ActivityView::kMinimumHeight);
    view.show();
    QCoreApplication::processEvents();
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 40) << "the content is taller than the window";
    bar->setValue(40);

    SessionRow* row = view.cards()[0]->rows()[0];
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row, &enter);
    // Hover and a held press are set before the update. They must survive it, because rows are
    // reused by position rather than rebuilt.
    row->setDown(true);
    // changes() counts view updates. An identical frame must leave it unchanged.
    const int changes = view.changes();

    // The same frame again changes nothing.
    rig.model->setFrame(test::busyFrame());
    EXPECT_EQ(view.changes(), changes);

    AgentsFrame next = test::busyFrame();
    // New bytes for one session plus one session removed from the second card count as one change.
    // The first row keeps its identity and shows "310 MB".
    next.projects[0].sessions[0].bytes = 310 * test::kMiB;
    next.projects[1].sessions.removeLast();
    rig.model->setFrame(next);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.changes(), changes + 1);
    EXPECT_EQ(view.cards()[0]->rows()[0], row) << "rows are kept by position";
    EXPECT_EQ(row->session().bytes, "310 MB");
    EXPECT_TRUE(row->hovered());
    EXPECT_TRUE(row->isDown());
    EXPECT_EQ(bar->value(), 40);
    EXPECT_EQ(view.cards()[1]->rows().size(), 1);

    // The engine stopped: back to the first note, in place.
    rig.model->setFrame(std::nullopt);
    // Without a frame the note returns to its first text, the cards go and the stop button hides,
    // all on the same view object.
    EXPECT_EQ(view.note()->text(), "Reading sessions…");
    EXPECT_TRUE(view.cards().isEmpty());
    EXPECT_FALSE(view.stop()->isVisibleTo(&view));
}

// Switching the store's language rewrites texts on the existing widgets without replacing the row.
// While the store is busy, the stop button stays visible but disabled, and goodbyes are refused
// until the delayed answer ends.
TEST(ActivityView, TheStoreLanguageAndBusyFlagReachTheNextRender) {
    test::ViewRig rig(test::busyFrame());
    ActivityView view(rig.model.get(), false);
    test::layOut(view, ColorScheme::dark);
    SessionRow* row = view.cards()[0]->rows()[0];
    EXPECT_EQ(view.columns()->memoryLabel(), "Memory");
    EXPECT_EQ(row->toolTip(), "Open its terminal");
    EXPECT_EQ(view.stop()->toolTip(), "Stop what ended sessions left running");

    rig.store.speak("fr_FR");
    EXPECT_EQ(view.head()->shown().title, "Activité");
    EXPECT_EQ(view.columns()->memoryLabel(), "Mémoire");
    EXPECT_EQ(row->toolTip(), "Ouvrir son terminal");
    EXPECT_EQ(row->accessibleDescription(), "Ouvrir son terminal");
    EXPECT_EQ(view.stop()->toolTip(), "Arrêter ce que des sessions finies ont laissé tourner");
    EXPECT_EQ(view.stop()->text(), "Merci, au revoir (3 restes)");
    EXPECT_EQ(view.cards()[0]->rows()[0], row);

    // Busy: the button stays, disabled; a press then does nothing. Once the action ends it works again.
    rig.store.rig.attachWith(test::fixturePage([](AccountsPageState& page) { page.locale = "fr_FR"; }));
    rig.store.rig.transport->answer(500, R"({"error":"slow"})", 50ms);
    std::optional<bool> ended;
    test::keep(rig.store.rig.store->refresh(), &ended);
    ASSERT_TRUE(rig.store.rig.store->busy());
    EXPECT_TRUE(view.stop()->isVisibleTo(&view));
    EXPECT_FALSE(view.stop()->isEnabled());
    view.stop()->click();
    // The model itself refuses sayGoodbye while the store is busy, so the count stays 0 even past
    // the disabled button.
    rig.model->sayGoodbye(); // a press that raced the flag
    EXPECT_EQ(rig.goodbyes, 0);
    rig.store.rig.passAnswerTime(60ms);
    ASSERT_FALSE(rig.store.rig.store->busy());
    EXPECT_TRUE(view.stop()->isEnabled());
    view.stop()->click();
    EXPECT_EQ(rig.goodbyes, 1);
}

// Without scrolling the view has no scroll area. Asked for 300 wide, it keeps kMinimumWidth, and
// its minimum height does not exceed its content. With scrolling it has a scroll area and
// kMinimumHeight as its floor.
TEST(ActivityView, FullHeightWithoutScrollingAndTheMinimumWidth) {
    test::ViewRig rig(test::busyFrame());
    ActivityView view(rig.model.get(), false);
    test::layOut(view, ColorScheme::light, 300);
    EXPECT_EQ(view.width(), ActivityView::kMinimumWidth);
    EXPECT_EQ(view.scrollArea(), nullptr);
    EXPECT_GT(view.height(), ActivityView::size.height() / 2);
    EXPECT_LE(view.minimumHeight(), view.height()) << "no floor of its own";

    ActivityView scrolling(rig.model.get(), true);
    EXPECT_EQ(scrolling.minimumHeight(), ActivityView::kMinimumHeight);
    EXPECT_NE(scrolling.scrollArea(), nullptr);
}

// Each combination of language, situation and scrolling is rendered at the window size and saved.
// The cutTexts check must find nothing; on failure it describes every cut text it found.
TEST(ActivityView, EveryTextIsDrawnWholeAtTheWindowsSizeInBothLanguages) {
    // A reading three days old: the foot names its date and time, the longest it gets.
    const struct {
        const char* name;
        std::optional<AgentsFrame> frame;
    } rows[] = {{"running", test::busyFrame()}, {"idle", test::idleFrame()}, {"no frame", std::nullopt}};
    for (const char* locale : {"en_US", "fr_FR"})
        for (const auto& row : rows)
            for (const bool scrolls : {true, false}) {
                test::ViewRig rig(row.frame, QString::fromUtf8(locale));
                // 86,400,000 ms is one day, so this moment lies three days after the reading.
                rig.now = test::kReadAt + 3 * 86'400'000.0;
                ActivityView view(rig.model.get(), scrolls);
                view.setAttribute(Qt::WA_DontShowOnScreen);
                view.resize(ActivityView::size);
                view.show();
                test::drainEvents();
                // Without scrolling the view is resized to its content height at the window width,
                // so it is checked at the height it would really take.
                if (!scrolls) {
                    view.resize(ActivityView::size.width(), view.heightForWidth(ActivityView::size.width()));
                    QCoreApplication::processEvents();
                }
                test::picture(view, QStringLiteral("fits-%1-%2%3")
                                        .arg(QString::fromUtf8(row.name), QString::fromUtf8(locale).left(2),
                                             scrolls ? QStringLiteral("-window") : QString()));
                const QList<test::CutText> cut = test::cutTexts(view);
                EXPECT_TRUE(cut.isEmpty())
                    << locale << ", " << row.name << (scrolls ? ", scrolling\n" : "\n") << test::describe(cut);
            }
}

// Names made of a long stem repeated four times overflow their rows. The fit check must name
// exactly the three widget classes that draw them, sorted so their order does not matter.
TEST(ActivityView, TheFitCheckSeesNamesTooLongForTheWindow) {
    AgentsFrame frame = test::busyFrame();
    frame.projects[1].name = QString(QStringLiteral("a-very-long-project-name-")).repeated(4);
    frame.projects[1].sessions[0].label = QString(QStringLiteral("a-very-long-session-label-")).repeated(4);
    frame.leftovers.items[1].means = QString(QStringLiteral("a-very-long-command-")).repeated(4);
    test::ViewRig rig(frame);
    ActivityView view(rig.model.get(), false);
    test::layOut(view, ColorScheme::light);
    QStringList cut;
    for (const test::CutText& text : test::cutTexts(view))
        cut << text.widget;
    cut.sort();
    EXPECT_EQ(cut, QStringList({"ombrix::ActivityCardHeader", "ombrix::LeftoverRow", "ombrix::SessionRow"}));
}

// NaN machine bytes, the largest double, negative CPU and counts of -1 must still lay out at the
// window width and produce a picture.
TEST(ActivityView, BadNumbersAndEmptyListsLayOutCleanly) {
    AgentsFrame frame = test::busyFrame();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    frame.machineBytes = nan;
    frame.projects[0].bytes = std::numeric_limits<double>::max();
    frame.projects[0].cpu = -5;
    frame.projects[0].sessions[0].means = {AgentMeans{QString(), true, -1, nan, nan, {}}};
    frame.projects[1].name = QString(QStringLiteral("a-very-long-project-name-")).repeated(8);
    frame.leftovers.items = {AgentsFrame::Leftovers::Item{QString(), 0, -1, 0, {}, QString()}};
    test::ViewRig rig(frame);
    ActivityView view(rig.model.get(), false);
    test::layOut(view, ColorScheme::dark);
    EXPECT_FALSE(test::picture(view, "bad-numbers-en-dark").isNull());
    EXPECT_EQ(view.width(), ActivityView::size.width());
}

} // namespace
} // namespace ombrix
