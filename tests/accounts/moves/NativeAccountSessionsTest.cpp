/*
 * Tests the resting-conversations section of an account page at three levels. First, the reading
 * that turns the store's sessions into counts, titles and offered actions. Second, the view that
 * draws those rows and hands a conversation to the resume panel or the clipboard. Third, the
 * accounts window that shows the section and lets Tab walk its links. Every test first stages a
 * store with stage(), which sets the page and then loads four sessions for one account through the
 * store's own sessions request. Rendered pages are saved as images in light and dark schemes, in
 * English and French.
 */
#include "accounts/moves/NativeAccountSessionsReading.h"
#include "accounts/moves/ui/NativeAccountSessionsView.h"
#include "accounts/moves/ui/NativeMoveSlots.h"
#include "accounts/window/ui/NativeAccountsRoot.h"
#include "accounts/window/ui/NativeWindowViews.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativeLinkButton.h"
#include "design/ui/NativeRule.h"

#include "MoveRender.h"
#include "MoveTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>

namespace ombrix {
namespace {

using test::fixturePage;
using test::StoreRig;

// Every row is of kind claude; leaving the title or resume line empty lets a test check the
// fallbacks a row takes without them.
AccountAsleepSessionView session(const char* sid, std::optional<QString> title, std::optional<QString> resume,
                                 std::optional<AccountSessionAway> away = std::nullopt) {
    AccountAsleepSessionView made;
    made.kind = "claude";
    made.sid = sid;
    made.title = std::move(title);
    made.resume = std::move(resume);
    made.away = std::move(away);
    return made;
}

// Only the machine and whether a hand-off is pending vary; the two other fields stay at zero and
// empty.
AccountSessionAway awayOn(const char* machine, bool pending) { return AccountSessionAway{machine, 0, pending, {}}; }

// A store whose page allows moves or not, with the resting sessions of the account "work".
void stage(StoreRig& rig, std::optional<bool> moves, bool hidden = false, QList<QString> sharedWith = {},
           const QString& account = QStringLiteral("work")) {
    // A client is attached only on the first call, so staging the same rig again reuses its
    // transport and replaces only the page state and the sessions.
    if (!rig.store->api())
        rig.attachWith(fixturePage());
    rig.store->setState(fixturePage([&](AccountsPageState& p) {
        p.locale = "en_US";
        p.moves = moves;
        p.emailsHidden = hidden;
        p.cli = CliWrapperView{"here", "/home/ana/.local/bin/ombrix"};
    }));
    // The count of 5 differs on purpose from the four rows below, so a test can tell the service's
    // count from a count of rows.
    AccountAsleepView entry;
    entry.count = 5;
    entry.sharedWith = std::move(sharedWith);
    // The four rows cover each case the section draws: here with a resume line, here with neither
    // title nor line, away on a machine, and away with a hand-off still pending.
    entry.sessions = {
        session("s-1", QString("Tidy the invoice exporter"), QString("ombrix resume claude s-1")),
        session("s-2", std::nullopt, std::nullopt),
        session("s-3", QString("Ask ana@example.com about the feed"), std::nullopt, awayOn("studio", false)),
        session("s-4", QString("Port the billing job"), std::nullopt, awayOn("Mac mini", true)),
    };
    AccountsSessionsView sessions;
    sessions.byAccount.insert(account, entry);
    // Through the store's own load, as the service answers it.
    test::SignalCount loaded(rig.store.get(), &AccountsStore::asleepChanged);
    rig.transport->answer(200, QByteArray::fromStdString(codec::encode(sessions)));
    rig.store->loadSessions();
    // A failed wait returns only from this helper; the calling test goes on and fails on its own
    // checks.
    ASSERT_TRUE(test::spinUntil([&] { return loaded.count() > 0; }));
}

TEST(NativeAccountSessionsReading, OffersWhatEachConversationAllows) {
    StoreRig rig;
    rig.attachWith(fixturePage());
    // The rig has its page but no sessions answer yet, so there is nothing to read for any
    // account.
    EXPECT_FALSE(NativeAccountSessionsReading::of(*rig.store, "work")); // before the first answer
    // Three page states: moves absent, refused and allowed.
    for (const std::optional<bool> moves : {std::optional<bool>(), std::optional(false), std::optional(true)}) {
        SCOPED_TRACE(moves ? (*moves ? "moves" : "no moves") : "moves absent");
        // Emails are hidden and the account is shared with personal, which the shared note and the
        // masked title below depend on.
        stage(rig, moves, true, {"personal"});
        EXPECT_FALSE(NativeAccountSessionsReading::of(*rig.store, "personal")); // no entry, no section
        const auto r = NativeAccountSessionsReading::of(*rig.store, "work");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->count, QStringLiteral("5")); // as counted by the service, not the four rows
        EXPECT_TRUE(r->sharedNote);
        ASSERT_EQ(r->rows.size(), 4);
        // Comparing the optional with true holds only when it has a value and that value is true,
        // so absent and false both mean no moves are offered.
        const bool on = moves == true;
        // Here, with a resume line.
        EXPECT_EQ(r->rows[0].copyResume, QStringLiteral("Copy resume command"));
        EXPECT_EQ(r->rows[0].resumeOn.has_value(), on);
        EXPECT_FALSE(r->rows[0].from);
        // Here, without title or line: the sid names it.
        EXPECT_EQ(r->rows[1].title, QStringLiteral("s-2"));
        EXPECT_EQ(r->rows[1].requestTitle, QStringLiteral("s-2"));
        EXPECT_FALSE(r->rows[1].copyResume);
        // Away: shown masked, handed on as it is, brought back from where it is.
        EXPECT_FALSE(r->rows[2].title.contains("ana@example.com"));
        EXPECT_EQ(r->rows[2].requestTitle, QStringLiteral("Ask ana@example.com about the feed"));
        EXPECT_EQ(r->rows[2].machine, QStringLiteral("studio"));
        EXPECT_EQ(r->rows[2].bringBack.has_value(), on);
        EXPECT_EQ(r->rows[2].from, QStringLiteral("studio"));
        EXPECT_FALSE(r->rows[2].resumeOn);
        // Away with a hand-off under way: nothing to offer, whatever the page allows.
        EXPECT_EQ(r->rows[3].pending, QStringLiteral("Move pending"));
        EXPECT_FALSE(r->rows[3].bringBack);
        EXPECT_EQ(r->rows[3].from, QStringLiteral("Mac mini"));
    }
    // Staged again with nobody to share with, the shared note goes away.
    stage(rig, true, false, {});
    EXPECT_FALSE(NativeAccountSessionsReading::of(*rig.store, "work")->sharedNote);
}

TEST(NativeAccountSessionsView, ButtonsHandTheConversationToThePanelOrTheClipboard) {
    StoreRig rig;
    stage(rig, true);
    auto canvas = test::paper(ColorScheme::light);
    auto* view = new NativeAccountSessionsView(*rig.store, "work");
    canvas->layout()->addWidget(view);
    test::renderPng(*canvas, QStringLiteral("moves/resting-conversations-light-en"));
    // Looks a link up by its text among those visible in the view, returning null when none is,
    // which the ASSERTs below rely on.
    auto button = [&](const QString& text) -> QAbstractButton* {
        for (auto* candidate : view->findChildren<NativeLinkButton*>())
            if (candidate->text() == text && candidate->isVisibleTo(view))
                return candidate;
        return nullptr;
    };
    EXPECT_EQ(view->findChildren<NativeRule*>().size(), 4); // one divider after every row, the last included
    ASSERT_TRUE(button("Bring back here…"));
    // Only s-3 is away without a pending move, so this is its button; the request id joins kind,
    // sid and source machine, here claude:s-3:studio.
    button("Bring back here…")->click();
    ASSERT_TRUE(rig.store->resume());
    EXPECT_EQ(rig.store->resume()->id(), QStringLiteral("claude:s-3:studio"));
    ASSERT_TRUE(button("Resume on…"));
    button("Resume on…")->click();
    // Resume on belongs to s-1, which rests here, so the source part of the id is empty and the id
    // ends with a colon; the store's resume now names this request instead of s-3.
    EXPECT_EQ(rig.store->resume()->id(), QStringLiteral("claude:s-1:"));
    ASSERT_TRUE(button("Copy resume command"));
    button("Copy resume command")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ombrix resume claude s-1"));

    // The store is staged again with a share, then its page is replaced with a French one that
    // still allows moves, before a second view is drawn in the dark scheme.
    stage(rig, true, false, {"personal"});
    rig.store->setState(fixturePage([](AccountsPageState& p) {
        p.locale = "fr_FR";
        p.moves = true;
    }));
    auto dark = test::paper(ColorScheme::dark);
    dark->layout()->addWidget(new NativeAccountSessionsView(*rig.store, "work"));
    test::renderPng(*dark, QStringLiteral("moves/resting-conversations-dark-fr"));
    // An account the service did not list takes no space.
    auto none = test::paper(ColorScheme::light);
    auto* unlisted = new NativeAccountSessionsView(*rig.store, "personal");
    none->layout()->addWidget(unlisted);
    none->show();
    // The view stays hidden even after its window is shown, because personal has no entry in the
    // sessions.
    EXPECT_FALSE(unlisted->isVisible());
}

} // namespace
} // namespace ombrix

namespace ombrix {
namespace {

// The accounts window with the program's views, over the resting conversations of the account "claude-work".
std::unique_ptr<NativeAccountsRoot> windowWithConversations(StoreRig& rig) {
    // Stages the sessions under claude-work, then fills the window's slots with the window views
    // and the move views before building the root over the store.
    stage(rig, true, false, {}, QStringLiteral("claude-work"));
    NativeAccountsSlots views;
    fillWindowViews(views, {0, 2, 5, 15});
    NativeMoveSlots::fill(views);
    return std::make_unique<NativeAccountsRoot>(rig.store.get(), std::move(views));
}

TEST(NativeAccountSessionsView, AnAccountsPageHoldsItsRestingConversations) {
    StoreRig rig;
    const auto made = windowWithConversations(rig);
    NativeAccountsRoot& window = *made;
    // Not drawn on screen, yet shown, so layout and visibility work as in a real window.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(NativeAccountsRoot::kWidth, 560);
    window.show();
    // Counts only the session views visible within the window, not every one that exists.
    const auto shown = [&] {
        int count = 0;
        for (auto* view : window.findChildren<NativeAccountSessionsView*>())
            count += view->isVisibleTo(&window) ? 1 : 0;
        return count;
    };
    rig.store->open(AccountsRoute::account(QStringLiteral("claude-work")));
    test::drainEvents();
    EXPECT_EQ(shown(), 1);
    // An account with nothing resting keeps the place empty.
    rig.store->open(AccountsRoute::account(QStringLiteral("claude-personal")));
    test::drainEvents();
    // claude-personal has no sessions entry, so no view of it is visible.
    EXPECT_EQ(shown(), 0);
}

} // namespace
} // namespace ombrix

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// Sends a press and a release to whatever widget has focus, then drains events so the focus move
// and any scroll it causes are done before the next check; with no focus widget the helper stops
// at the ASSERT.
void key(int code) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_TRUE(to);
    QKeyEvent down(QEvent::KeyPress, code, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, code, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &up);
    test::drainEvents();
}

// At the height a 1024x600 screen leaves the popover, Tab walks the account page down to each link of its resting
// conversations: the link comes whole into the view with its ring, and the ring stands apart from the letters of
// every link (the pixels of each link are those it shows without the ring).
TEST(NativeAccountSessionsView, ALinkReachedByTabShowsWholeWithItsRingClearOfItsLetters) {
    // Each link text runs in its own rig and window, so focus always starts fresh from the back
    // button.
    for (const char* title : {"Copy resume command", "Resume on…", "Bring back here…"}) {
        SCOPED_TRACE(title);
        StoreRig rig;
        const auto made = windowWithConversations(rig);
        NativeAccountsRoot& window = *made;
        KitEnvironment::setReduceMotion(&window, true);
        window.resize(NativeAccountsRoot::kWidth, 530);
        window.show();
        // Tab only moves focus in the active window, so the test waits up to five seconds for
        // activation.
        window.activateWindow();
        ASSERT_TRUE(test::spinUntil([&] { return window.isActiveWindow(); }, 5s));
        rig.store->open(AccountsRoute::account(QStringLiteral("claude-work")));
        test::drainEvents();
        NativeLinkButton* link = nullptr;
        // Takes the last visible link with this text if several match.
        for (auto* candidate : window.findChildren<NativeLinkButton*>())
            if (candidate->text() == QString::fromUtf8(title) && candidate->isVisibleTo(&window))
                link = candidate;
        ASSERT_TRUE(link);

        // The walk starts at the back button; a cap of 60 presses makes a link that Tab never
        // reaches fail at the ASSERT instead of hanging the test.
        window.backButton()->setFocus(Qt::TabFocusReason);
        for (int step = 0; step < 60 && QApplication::focusWidget() != link; ++step)
            key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), link);
        const NativeFocusRing* ring = NativeFocusRing::of(link);
        ASSERT_TRUE(ring && ring->lit());
        QWidget* viewport = window.scrollArea()->viewport();
        // The ring's outline bounds are in the link's coordinates; moving them by the link's
        // offset in the viewport makes them comparable with the viewport rectangle.
        const QRect ringed = ring->outline().bounds.toAlignedRect().translated(link->mapTo(viewport, QPoint(0, 0)));
        EXPECT_TRUE(viewport->rect().contains(ringed)) << "the link and its ring, in a view of " << viewport->height()
                                                       << " at " << ringed.top() << ".." << ringed.bottom();

        // Both grabs use this same rectangle, the viewport in window coordinates, so the lit and
        // unlit images line up pixel for pixel.
        const QRect seen(viewport->mapTo(&window, QPoint(0, 0)), viewport->size());
        const QImage lit = window.grab(seen).toImage();
        // A click anywhere puts the rings away and leaves the view where it is.
        const QPointF at(1, 1);
        // The press and release are sent straight to the window, at a point in its top-left
        // corner.
        QMouseEvent down(QEvent::MouseButtonPress, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, window.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &up);
        test::drainEvents();
        ASSERT_FALSE(ring->lit());
        const QImage unlit = window.grab(seen).toImage();
        // Grabs are in device pixels while rectangles are logical, so every rectangle is scaled:
        // at a ratio of 2, a link 100 by 20 at (10, 40) copies 200 by 40 at (20, 80).
        const qreal scale = lit.devicePixelRatio();
        // Copies a widget's area out of a viewport grab, which works because the grab's origin is
        // the viewport's top-left.
        const auto pixels = [&](const QImage& image, const QWidget* widget) {
            const QRect own(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            return image.copy(QRect(own.topLeft() * scale, own.size() * scale));
        };
        // Only links wholly inside the viewport are compared; equal pixels with the ring lit and
        // unlit mean the ring touches none of them, the focused link included.
        for (auto* other : window.findChildren<NativeLinkButton*>())
            if (other->isVisibleTo(&window) &&
                viewport->rect().contains(QRect(other->mapTo(viewport, QPoint(0, 0)), other->size()))) {
                EXPECT_EQ(pixels(lit, other), pixels(unlit, other)) << "the letters of " << other->text().toStdString();
            }
        // The ringed area must differ, or the previous check would pass with no ring drawn at all.
        EXPECT_NE(lit.copy(QRect(ringed.topLeft() * scale, ringed.size() * scale)),
                  unlit.copy(QRect(ringed.topLeft() * scale, ringed.size() * scale)))
            << "the ring shows around the link";
    }
}

} // namespace
} // namespace ombrix
