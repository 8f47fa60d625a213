/*
 * Tests of AccountsStore navigation. They cover how the first page taken chooses the first route,
 * push, back and open over the stack of routes, and the kind-filter requests that keep the
 * service's filter in step with agent pages. They also cover refusal while navigation is blocked,
 * route animation after key presses, the rules for measured content height, and route equality.
 * Pages are the fixture cut down to the given kinds, and kindRequests reads the filter requests
 * back from the fake transport's log in the order they were sent.
 */
#include "AccountsStoreRig.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include "accounts/service/KeyPressWatch.h"

#include <cmath>
#include <limits>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::fixturePage;
using test::json;
using test::keepKinds;
using test::StoreRig;

const QString kKindFilterPath = QStringLiteral("/api/accounts/kind-filter");

// A page of the given kinds (in the fixture's order), with the given filter and locale.
AccountsPageState page(const QList<QString>& kinds, std::optional<QString> filter, QString locale = "en") {
    return fixturePage([&](AccountsPageState& page) {
        keepKinds(page, kinds);
        page.kindFilter = filter;
        page.locale = locale;
    });
}

// The kind-filter requests sent so far, each as its body's "kind" (null when the filter is cleared).
QList<std::optional<QString>> kindRequests(const StoreRig& rig) {
    // Gives one entry for each kind-filter request, in the order sent. A null "kind" becomes
    // nullopt, so clearing the filter can be told apart from setting it.
    QList<std::optional<QString>> out;
    for (const auto& request : rig.transport->requests()) {
        if (request.path != kKindFilterPath)
            continue;
        const auto body = nlohmann::json::parse(request.body.value_or("{}").toStdString());
        const auto& kind = body.at("kind");
        out.append(kind.is_null() ? std::nullopt
                                  : std::optional<QString>(QString::fromStdString(kind.get<std::string>())));
    }
    return out;
}

// A failed first load chooses no route; the first page taken chooses the route from the rows. The
// route becomes a filter that matches a listed kind, or else the only kind listed; in every other
// case it is home.
TEST(AccountsStoreRoute, TheFirstAnswerTakenChoosesTheFirstRouteOnce) {
    const struct {
        const char* name;
        QList<QString> kinds;
        std::optional<QString> filter;
        AccountsRoute expected;
    } cases[] = {
        {"filter among the kinds", {"claude", "codex"}, "codex", AccountsRoute::agent("codex")},
        {"one kind, no filter", {"claude"}, std::nullopt, AccountsRoute::agent("claude")},
        {"two kinds, no filter", {"claude", "codex"}, std::nullopt, AccountsRoute::home()},
        {"filter on a kind with no listed row", {"claude", "codex"}, "gemini", AccountsRoute::home()},
        {"no rows", {}, std::nullopt, AccountsRoute::home()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        rig.transport->answer(503, R"({"error":"not yet"})"); // a failed first load chooses nothing
        rig.store->attach(rig.client());
        rig.transport->answer(200, json(page(row.kinds, row.filter)));
        test::finish(rig.store->load());
        EXPECT_EQ(rig.store->route(), row.expected);
        // The choice is made directly: no way back, no measured height cleared, no filter request.
        EXPECT_TRUE(AccountsStoreProbe::stack(*rig.store).isEmpty());
        EXPECT_TRUE(kindRequests(rig).isEmpty());

        // Neither a later answer nor a later client chooses again.
        rig.store->open(AccountsRoute::preferences());
        rig.transport->answer(200, json(page({"codex"}, std::nullopt)));
        rig.store->attach(rig.client());
        EXPECT_EQ(rig.store->route(), AccountsRoute::preferences());
    }
}

// An account page stays while its account is listed; once a load no longer lists it, the route
// falls back to home.
TEST(AccountsStoreRoute, AnAccountPageWhoseAccountHasGoneGoesBack) {
    StoreRig rig;
    rig.attachWith(page({"claude", "codex"}, std::nullopt));
    rig.store->open(AccountsRoute::account("claude-work-cli")); // a duplicate row is still an account
    rig.transport->answer(200, json(page({"claude", "codex"}, std::nullopt)));
    test::finish(rig.store->load());
    EXPECT_EQ(rig.store->route(), AccountsRoute::account("claude-work-cli"));

    rig.transport->answer(200, json(page({"codex"}, std::nullopt)));
    test::finish(rig.store->load());
    EXPECT_EQ(rig.store->route(), AccountsRoute::home());
}

// Push shows the new route, puts the old one on the stack, drops the measured height and, for an
// agent page, asks the service to filter on that kind. The filter in the answer is stored, with no
// chime and no notice on success.
TEST(AccountsStoreRoute, PushMovesForwardAndKeepsTheFilterInStep) {
    StoreRig rig;
    rig.attachWith(page({"claude", "codex"}, std::nullopt));
    rig.store->measureContent(300, AccountsRoute::home());
    ASSERT_EQ(rig.store->contentHeight(), std::optional<double>(300));

    rig.transport->answer(200, R"({"kindFilter":"codex"})");
    rig.store->push(AccountsRoute::agent("codex"));
    EXPECT_EQ(rig.store->route(), AccountsRoute::agent("codex"));
    EXPECT_EQ(AccountsStoreProbe::stack(*rig.store), QList<AccountsRoute>{AccountsRoute::home()});
    EXPECT_FALSE(rig.store->contentHeight().has_value());
    ASSERT_TRUE(test::spinUntil([&] { return !rig.store->busy(); }));
    EXPECT_EQ(kindRequests(rig), (QList<std::optional<QString>>{QStringLiteral("codex")}));
    EXPECT_EQ(rig.store->state()->kindFilter, std::optional<QString>("codex"));
    EXPECT_TRUE(rig.chimes.isEmpty());
    EXPECT_FALSE(rig.store->notice().has_value());

    // The route already shown, and an agent page whose kind the service already filters on: nothing more is sent.
    rig.store->push(AccountsRoute::agent("codex"));
    EXPECT_EQ(AccountsStoreProbe::stack(*rig.store).size(), 1);
    // The stack grows to home, agent, account. Pushing the codex agent again adds a third entry
    // but sends nothing, since the service already filters on codex.
    rig.store->push(AccountsRoute::account("codex-main"));
    rig.store->push(AccountsRoute::agent("codex"));
    EXPECT_EQ(AccountsStoreProbe::stack(*rig.store).size(), 3);
    EXPECT_EQ(kindRequests(rig).size(), 1);

    // Home keeps the filter; going back from it returns to the agent page.
    rig.store->push(AccountsRoute::home());
    EXPECT_EQ(kindRequests(rig).size(), 1);
    rig.store->back();
    EXPECT_EQ(rig.store->route(), AccountsRoute::agent("codex"));
    EXPECT_EQ(kindRequests(rig).size(), 1);
}

// While an action runs, push still changes the route, but its filter request is refused and never
// sent later. A failed filter request keeps the new route and the old filter, and shows the error
// with the refused chime.
TEST(AccountsStoreRoute, AFilterRequestWaitsForNoActionAndAFailureKeepsTheOldFilter) {
    StoreRig rig;
    rig.attachWith(page({"claude", "codex"}, std::nullopt));
    bool release = false;
    rig.store->perform([&](std::shared_ptr<AccountsAPI>) -> QCoro::Task<AccountsActionOutcome> {
        while (!release)
            co_await rig.clock->sleep(1s, {});
        co_return AccountsActionOutcome();
    });
    rig.store->push(AccountsRoute::agent("claude"));
    EXPECT_EQ(rig.store->route(), AccountsRoute::agent("claude"));
    release = true;
    rig.clock->advance(1s);
    EXPECT_TRUE(kindRequests(rig).isEmpty()); // refused while busy, and never retried

    rig.transport->answer(500, R"({"error":"no filter today"})");
    rig.store->push(AccountsRoute::agent("codex"));
    ASSERT_TRUE(test::spinUntil([&] { return !rig.store->busy(); }));
    EXPECT_EQ(kindRequests(rig).size(), 1);
    EXPECT_FALSE(rig.store->state()->kindFilter.has_value());
    EXPECT_EQ(rig.store->route(), AccountsRoute::agent("codex"));
    ASSERT_TRUE(rig.store->notice().has_value());
    EXPECT_EQ(rig.store->notice()->text, QStringLiteral("no filter today (500)"));
    EXPECT_TRUE(rig.store->notice()->error);
    EXPECT_EQ(rig.chimes, QList<Chime::Sound>{Chime::Sound::refused});
}

// With nothing on the stack, showDesignRoute sets the route. Back from an account of a known kind
// goes to that kind's agent page and asks for its filter. Every other case goes home and clears
// the codex filter, even when starting from home. Each case also drops the measured height.
TEST(AccountsStoreRoute, BackWithAnEmptyStackFindsTheWayFromTheCurrentScreen) {
    const struct {
        const char* name;
        AccountsRoute from;
        AccountsRoute expected;
        std::optional<QString> filterRequest; // the kind asked for; absent: the filter is cleared
    } cases[] = {
        {"an account of a known kind", AccountsRoute::account("claude-team"), AccountsRoute::agent("claude"), "claude"},
        {"an account that has gone", AccountsRoute::account("nobody"), AccountsRoute::home(), std::nullopt},
        {"preferences", AccountsRoute::preferences(), AccountsRoute::home(), std::nullopt},
        {"home", AccountsRoute::home(), AccountsRoute::home(), std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        rig.attachWith(page({"claude", "codex"}, "codex"));
        rig.store->showDesignRoute(row.from);
        rig.store->measureContent(250, row.from);
        rig.transport->answer(200, row.filterRequest ? R"({"kindFilter":"claude"})" : R"({"kindFilter":null})");
        rig.store->back();
        EXPECT_EQ(rig.store->route(), row.expected);
        EXPECT_FALSE(rig.store->contentHeight().has_value());
        ASSERT_TRUE(test::spinUntil([&] { return !rig.store->busy(); }));
        EXPECT_EQ(kindRequests(rig), QList<std::optional<QString>>{row.filterRequest});
        EXPECT_EQ(rig.store->state()->kindFilter, row.filterRequest);
    }

    // With no filter set, going home sends nothing.
    StoreRig rig;
    rig.attachWith(page({"claude", "codex"}, std::nullopt));
    rig.store->showDesignRoute(AccountsRoute::preferences());
    rig.store->back();
    EXPECT_TRUE(kindRequests(rig).isEmpty());
}

// Open shows the route and empties the stack, so back no longer returns to the pages pushed
// before.
TEST(AccountsStoreRoute, OpenJumpsAndForgetsTheWayBack) {
    StoreRig rig;
    rig.attachWith(page({"claude", "codex"}, "codex"));
    rig.store->push(AccountsRoute::account("codex-main"));
    rig.store->push(AccountsRoute::computers());
    rig.store->open(AccountsRoute::preferences());
    EXPECT_TRUE(AccountsStoreProbe::stack(*rig.store).isEmpty());
    EXPECT_EQ(rig.store->route(), AccountsRoute::preferences());

    // Opening the screen already shown still clears its measured height.
    rig.store->push(AccountsRoute::fleet());
    rig.store->measureContent(320, AccountsRoute::fleet());
    test::SignalCount routeChanges(rig.store.get(), &AccountsStore::routeChanged);
    rig.store->open(AccountsRoute::fleet());
    EXPECT_EQ(routeChanges.count(), 1);
    EXPECT_TRUE(AccountsStoreProbe::stack(*rig.store).isEmpty());
    EXPECT_FALSE(rig.store->contentHeight().has_value());

    // Opening an agent page sends its filter request as push does.
    rig.transport->answer(200, R"({"kindFilter":"claude"})");
    rig.store->open(AccountsRoute::agent("claude"));
    ASSERT_TRUE(test::spinUntil([&] { return !rig.store->busy(); }));
    EXPECT_EQ(kindRequests(rig), (QList<std::optional<QString>>{QStringLiteral("claude")}));
}

// Each of the three moves is tried in each language while navigation is blocked. The route, the
// stack of two, the measured height and the requests sent must not change. A plain notice in the
// page's locale appears and clears after 4.5 s.
TEST(AccountsStoreRoute, WhileALinkIsMadeNavigationIsRefusedWithANotice) {
    const struct {
        const char* locale;
        const char* text;
    } languages[] = {
        {"fr_FR", "Arrêtez ou terminez le lien en cours avant de quitter cet écran."},
        {"en", "Stop or finish the current link before leaving this view."},
    };
    const std::function<void(AccountsStore&)> moves[] = {
        [](AccountsStore& store) { store.push(AccountsRoute::home()); },
        [](AccountsStore& store) { store.back(); },
        [](AccountsStore& store) { store.open(AccountsRoute::agent("claude")); },
    };
    for (const auto& language : languages) {
        for (const auto& move : moves) {
            SCOPED_TRACE(language.locale);
            StoreRig rig;
            rig.attachWith(page({"claude", "codex"}, std::nullopt, language.locale));
            rig.store->push(AccountsRoute::preferences());
            rig.store->push(AccountsRoute::computers());
            rig.store->measureContent(200, AccountsRoute::computers());
            rig.store->setNavigationBlocked(true);
            const auto requests = rig.transport->requests().size();
            move(*rig.store);
            EXPECT_EQ(rig.store->route(), AccountsRoute::computers());
            EXPECT_EQ(AccountsStoreProbe::stack(*rig.store).size(), 2);
            EXPECT_EQ(rig.store->contentHeight(), std::optional<double>(200));
            EXPECT_EQ(rig.transport->requests().size(), requests);
            ASSERT_TRUE(rig.store->notice().has_value());
            EXPECT_EQ(rig.store->notice()->text, QString::fromUtf8(language.text));
            EXPECT_FALSE(rig.store->notice()->error);
            rig.clock->advance(4'500ms);
            EXPECT_FALSE(rig.store->notice().has_value());
        }
    }
}

// The rig's keyPress flag stands in for a key press being handled. A push during one is not
// animated; a back without one is.
TEST(AccountsStoreRoute, RouteChangesFromTheKeyboardAreNotAnimated) {
    StoreRig rig;
    rig.keyPress = true;
    rig.store->push(AccountsRoute::preferences());
    EXPECT_FALSE(rig.store->routeAnimated());
    rig.keyPress = false;
    rig.store->back();
    EXPECT_TRUE(rig.store->routeAnimated());
}

// During the dispatch of each key press, this target records whether the watch reports a key press
// being handled.
class KeyTarget : public QObject {
public:
    explicit KeyTarget(const KeyPressWatch& watch) : m_watch(watch) {}
    bool sawKeyPress = false;
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            sawKeyPress = m_watch.handlingKeyPress();
        return QObject::event(event);
    }

private:
    const KeyPressWatch& m_watch;
};

// The watch reports a key press while that event is being sent, stops reporting it once the event
// loop has turned, and a non-key event does not set it.
TEST(AccountsStoreRoute, TheKeyPressWatchSeesOnlyTheKeyPressBeingHandled) {
    KeyPressWatch watch(QCoreApplication::instance());
    KeyTarget target(watch);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press);
    EXPECT_TRUE(target.sawKeyPress);
    test::spinUntil([&] { return !watch.handlingKeyPress(); }, 10s);
    EXPECT_FALSE(watch.handlingKeyPress());
    QEvent other(QEvent::User);
    QCoreApplication::sendEvent(&target, &other);
    EXPECT_FALSE(watch.handlingKeyPress());
}

// Each case shows a report, with its route, and whether it is taken. In these cases a report is
// taken when it is finite and positive, is for the route shown, and differs by more than 1 from
// the height held, or from zero when none is held. So 1.0 from nothing and 301 against 300 are
// dropped; 1.5, 301.5 and 298.9 (a change of 1.1) are taken.
TEST(AccountsStoreRoute, MeasuredHeightsBelongToTheRouteShownAndIgnoreSmallWobbles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::optional<double> stored;
        double reported;
        bool currentRoute;
        std::optional<double> expected;
    } cases[] = {
        {std::nullopt, 0, true, std::nullopt},
        {std::nullopt, -5, true, std::nullopt},
        {std::nullopt, nan, true, std::nullopt},
        {std::nullopt, inf, true, std::nullopt},
        {std::nullopt, 400, false, std::nullopt},
        {std::nullopt, 1.0, true, std::nullopt},
        {std::nullopt, 1.5, true, 1.5},
        {300, 301, true, 300},
        {300, 301.5, true, 301.5},
        {300, 298.9, true, 298.9},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.reported);
        StoreRig rig;
        rig.store->showDesignRoute(AccountsRoute::preferences());
        if (row.stored)
            rig.store->measureContent(*row.stored, AccountsRoute::preferences());
        rig.store->measureContent(row.reported,
                                  row.currentRoute ? AccountsRoute::preferences() : AccountsRoute::home());
        EXPECT_EQ(rig.store->contentHeight(), row.expected);
    }
}

// A default route equals home; routes are equal only when both screen and payload match. An
// account route gives its id and no agent kind.
TEST(AccountsRoute, RoutesAreEqualByScreenAndPayload) {
    EXPECT_EQ(AccountsRoute(), AccountsRoute::home());
    EXPECT_EQ(AccountsRoute::agent("codex"), AccountsRoute::agent("codex"));
    EXPECT_FALSE(AccountsRoute::agent("codex") == AccountsRoute::agent("claude"));
    EXPECT_FALSE(AccountsRoute::agent("codex") == AccountsRoute::account("codex"));
    EXPECT_FALSE(AccountsRoute::fleet() == AccountsRoute::ready());
    EXPECT_EQ(AccountsRoute::account("a").accountId(), std::optional<QString>("a"));
    EXPECT_FALSE(AccountsRoute::account("a").agentKind().has_value());
}

} // namespace
} // namespace ombrix
