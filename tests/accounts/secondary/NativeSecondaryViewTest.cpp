#include "accounts/secondary/ui/NativeSecondaryView.h"
#include "accounts/secondary/ui/NativeFlowMessage.h"
#include "accounts/secondary/ui/SecondaryProviderIcon.h"
#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"
#include "foundation/NativeFlowError.h"

#include "accounts/moves/MoveRender.h"
#include "accounts/service/AccountsStoreRig.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::StoreRig;

// A screen whose user's work runs while `working` says so.
class WorkingScreen final : public NativePage {
public:
    explicit WorkingScreen(const bool& working) : m_working(working) {}
    bool holdsWork() const override { return m_working; }

private:
    const bool& m_working;
};

// Screens that say which route built them and what they were given.
struct Makers {
    QList<QString> built;
    std::optional<LoginPhase> login;
    std::optional<AccountsLinkState> link;
    bool working = false;

    NativePage* screen(const QString& name) {
        built << name;
        auto* widget = new WorkingScreen(working);
        widget->setObjectName(name);
        return widget;
    }

    NativeSecondaryView::Screens screens() {
        return {
            [this](AccountsStore&, std::optional<LoginPhase> phase) {
                login = std::move(phase);
                return screen("add");
            },
            [this](AccountsStore&, std::optional<AccountsLinkState> state) {
                link = std::move(state);
                return screen("computers");
            },
            [this](AccountsStore&) { return screen("fleet"); },
            [this](AccountsStore&) { return screen("ready"); },
        };
    }
};

void discardDeleted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(NativeSecondaryView, ShowsTheScreenOfTheRouteAndNothingElsewhere) {
    const struct {
        AccountsRoute route;
        const char* screen; // null: empty
    } cases[] = {
        {AccountsRoute::add(), "add"},
        {AccountsRoute::computers(), "computers"},
        {AccountsRoute::fleet(), "fleet"},
        {AccountsRoute::ready(), "ready"},
        {AccountsRoute::home(), nullptr},
        {AccountsRoute::preferences(), nullptr},
        {AccountsRoute::agent("claude"), nullptr},
        {AccountsRoute::account("claude-work"), nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.screen ? row.screen : "empty");
        StoreRig rig;
        rig.store->showDesignRoute(row.route);
        Makers makers;
        NativeSecondaryView view(*rig.store, makers.screens());
        EXPECT_EQ(NativeSecondaryView::isSecondary(row.route), row.screen != nullptr);
        if (!row.screen) {
            EXPECT_FALSE(view.screen());
            EXPECT_TRUE(makers.built.isEmpty());
            continue;
        }
        ASSERT_TRUE(view.screen());
        EXPECT_EQ(view.screen()->objectName(), QString::fromUtf8(row.screen));
        EXPECT_EQ(view.screen()->parentWidget(), &view);
        EXPECT_EQ(makers.built, QList<QString>{QString::fromUtf8(row.screen)});
    }
    // The application's own table has a screen for each of the four routes.
    for (const auto& route :
         {AccountsRoute::add(), AccountsRoute::computers(), AccountsRoute::fleet(), AccountsRoute::ready()}) {
        StoreRig rig;
        rig.store->showDesignRoute(route);
        NativeSecondaryView view(*rig.store);
        EXPECT_TRUE(view.screen());
    }
}

TEST(NativeSecondaryView, AScreenLivesWhileItsRouteIsShownAndStartsAfreshWhenTheRouteReturns) {
    StoreRig rig;
    Makers makers;
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* view = new NativeSecondaryView(*rig.store, makers.screens(), &window);
    window.show();
    EXPECT_FALSE(view->screen());

    rig.store->showDesignRoute(AccountsRoute::fleet());
    const QPointer<QWidget> first = view->screen();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // Closing the popover is no change of route: sign-in and linking go on behind it.
    window.hide();
    window.show();
    discardDeleted();
    EXPECT_EQ(view->screen(), first.data());
    // The store announcing the same route again keeps the screen and what it loaded.
    rig.store->showDesignRoute(AccountsRoute::fleet());
    discardDeleted();
    EXPECT_EQ(view->screen(), first.data());
    EXPECT_EQ(makers.built.size(), 1);

    rig.store->showDesignRoute(AccountsRoute::home());
    EXPECT_FALSE(view->screen());
    discardDeleted();
    EXPECT_FALSE(first);
    rig.store->showDesignRoute(AccountsRoute::fleet());
    ASSERT_TRUE(view->screen());
    EXPECT_EQ(makers.built, (QList<QString>{"fleet", "fleet"}));

    // From one secondary route straight to another.
    const QPointer<QWidget> second = view->screen();
    rig.store->showDesignRoute(AccountsRoute::ready());
    discardDeleted();
    EXPECT_FALSE(second);
    EXPECT_EQ(view->screen()->objectName(), QStringLiteral("ready"));
}

// A route opened again while the window is closed (its entry chosen again in the tower menu, or the window opened
// again on it, by a launch) is a return to it: the screen seen at an earlier opening is built afresh, so that the
// next opening waits for the engine's answer rather than show what it answered then. A screen not on view since it
// was built has nothing earlier to show, and an opening may be waiting for its answer; one on view is what the user
// is looking at; one that holds the user's work (a link, a sign-in, a step chosen, a text typed) would lose it.
TEST(NativeSecondaryView, TheRouteOpenedAgainBehindAClosedWindowStartsAfreshUnlessItsScreenHoldsWork) {
    QList<std::pair<bool, AccountsRoute>> cases; // opened again by a launch, the route
    for (const bool launch : {false, true})
        for (const AccountsRoute& route :
             {AccountsRoute::add(), AccountsRoute::computers(), AccountsRoute::fleet(), AccountsRoute::ready()})
            cases.append({launch, route});
    for (const auto& [launch, route] : cases) {
        SCOPED_TRACE(launch ? "opened again by a launch" : "its entry chosen again");
        SCOPED_TRACE(route.kind() == AccountsRoute::Kind::add         ? "add"
                     : route.kind() == AccountsRoute::Kind::computers ? "computers"
                     : route.kind() == AccountsRoute::Kind::fleet     ? "fleet"
                                                                      : "ready");
        StoreRig rig;
        Makers makers;
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        auto* view = new NativeSecondaryView(*rig.store, makers.screens(), &window);
        AccountsStore& store = *rig.store;
        const bool byLaunch = launch;
        const AccountsRoute opened = route;
        const auto openAgain = [&store, byLaunch, opened] {
            if (byLaunch)
                store.reopen();
            else
                store.open(opened);
        };

        rig.store->open(route);
        const QPointer<QWidget> unseen = view->screen();
        ASSERT_TRUE(unseen);
        openAgain();
        discardDeleted();
        EXPECT_EQ(view->screen(), unseen.data()) << "an opening asked twice started over";

        window.show();
        openAgain();
        discardDeleted();
        EXPECT_EQ(view->screen(), unseen.data()) << "the screen on view was built again";

        window.hide();
        makers.working = true;
        openAgain();
        discardDeleted();
        EXPECT_EQ(view->screen(), unseen.data()) << "the user's work was dropped";
        EXPECT_EQ(makers.built.size(), 1);

        makers.working = false;
        openAgain();
        discardDeleted();
        EXPECT_FALSE(unseen) << "the screen seen before is still there";
        ASSERT_TRUE(view->screen());
        EXPECT_EQ(makers.built.size(), 2);
        EXPECT_EQ(view->screen()->parentWidget(), view);
        window.show();
        EXPECT_TRUE(view->screen()->isVisible());
    }
}

TEST(NativeSecondaryView, TheStagedPhaseAndLinkAreReadWhenTheScreenIsBuilt) {
    StoreRig rig;
    Makers makers;
    NativeSecondaryView view(*rig.store, makers.screens());
    LoginPhase waiting;
    waiting.phase = QStringLiteral("waiting");
    rig.store->setDesignLogin(waiting);
    rig.store->showDesignRoute(AccountsRoute::add());
    ASSERT_TRUE(makers.login);
    EXPECT_EQ(makers.login->phase, QStringLiteral("waiting"));
    // A later change reaches only the next screen.
    rig.store->setDesignLogin(std::nullopt);
    EXPECT_TRUE(makers.login);
    rig.store->showDesignRoute(AccountsRoute::computers());
    EXPECT_FALSE(makers.link);
    rig.store->showDesignRoute(AccountsRoute::add());
    EXPECT_FALSE(makers.login);
    AccountsLinkState offering;
    offering.phase = QStringLiteral("offering");
    rig.store->setDesignLink(offering);
    rig.store->showDesignRoute(AccountsRoute::computers());
    ASSERT_TRUE(makers.link);
    EXPECT_EQ(makers.link->phase, QStringLiteral("offering"));
    discardDeleted();
}

TEST(NativeFlowMessage, PlainSelectableWrappedTextInRedOrSecondary) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget page;
        KitEnvironment::setScheme(&page, scheme);
        auto* plain = new NativeFlowMessage(QStringLiteral("<b>No known sessions.</b>"), false, &page);
        auto* failed = new NativeFlowMessage(QStringLiteral("Move refused"), true, &page);
        EXPECT_FALSE(plain->error());
        EXPECT_EQ(plain->color(), OmbPalette::of(scheme).text2.color());
        EXPECT_EQ(failed->color(), OmbPalette::of(scheme).out.color());
        EXPECT_EQ(plain->textFormat(), Qt::PlainText);
        EXPECT_EQ(plain->text(), QStringLiteral("<b>No known sessions.</b>"));
        EXPECT_TRUE(plain->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        EXPECT_EQ(plain->font().pixelSize(), 13);
    }
    // Several sentences wrap instead of being cut short.
    NativeFlowMessage long_(QStringLiteral("The first sentence is long enough. The second one goes on and on. A third "
                                           "one makes sure."));
    EXPECT_TRUE(long_.wordWrap());
    EXPECT_GT(long_.heightForWidth(120), 2 * long_.heightForWidth(2000));
    // The error is the message, exactly.
    EXPECT_EQ(NativeFlowError(QStringLiteral("Move refused")).localizedDescription(), QStringLiteral("Move refused"));
}

TEST(SecondaryProviderIcon, TheKindPicksTheSymbolExactly) {
    const struct {
        const char* kind;
        const char* symbol;
    } cases[] = {
        {"claude", "sun.max"},  {"codex", "command"}, {"gemini", "sparkles"},
        {"Claude", "terminal"}, {"", "terminal"},     {"other", "terminal"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(SecondaryProviderIcon::symbol(QString::fromUtf8(row.kind)), QString::fromUtf8(row.symbol))
            << row.kind;
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto canvas = test::paper(scheme, 260);
        auto* row = new QWidget;
        auto* icons = new QHBoxLayout(row);
        icons->setContentsMargins(0, 0, 0, 0);
        for (const auto& c : cases)
            icons->addWidget(new SecondaryProviderIcon(QString::fromUtf8(c.kind)));
        icons->addStretch(1);
        canvas->layout()->addWidget(row);
        const QImage image =
            test::renderPng(*canvas, QStringLiteral("moves/provider-icons-%1").arg(test::schemeName(scheme)));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(SecondaryProviderIcon(QStringLiteral("claude")).sizeHint(), QSize(30, 30));
    }
}

} // namespace
} // namespace ombrix
