/*
 * Drives AccountsStore through StoreRig, whose fake transport records requests and replays queued
 * answers, whose clock advances only by hand, and whose chimes list records the sounds played. The
 * tests check that perform runs one action at a time and only with a client. They check how
 * failures become error notices with the refused chime unless sounds are off, and how verb,
 * refresh and setting replies replace parts of the held page. They also cover when a priority
 * change reloads, how the wait alert is handed on, and that session moves and controls are sent
 * only for sessions still listed unchanged.
 */
#include "AccountsStoreRig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::finish;
using test::fixturePage;
using test::json;
using test::StoreRig;

using Sounds = QList<Chime::Sound>;

// A request with no body parses as JSON null.
nlohmann::json body(const AccountsTransportRequest& request) {
    return nlohmann::json::parse(request.body.value_or("null").toStdString());
}

// A verb reply whose glance is the fixture's, marked by its `at`.
QByteArray verbReply(bool ok, const char* notice, double at = 42) {
    // The fixture view is re-encoded through codec::toJson with only at changed, so the default 42
    // is what later checks look for.
    auto view = fixturePage().view;
    view.at = at;
    nlohmann::json reply = {{"ok", ok}, {"notice", notice}, {"view", codec::toJson(view)}};
    return QByteArray::fromStdString(reply.dump());
}

// An action held open until the test lets it end.
struct HeldAction {
    // Read by the action's loop each time it wakes; set only by end.
    bool release = false;
    AccountsAction action(StoreRig& rig) {
        // The coroutine captures this and rig by reference, so both must outlive the task.
        return [this, &rig](std::shared_ptr<AccountsAPI>) -> QCoro::Task<AccountsActionOutcome> {
            // Sleeps in one-second steps of the rig's clock, so it wakes only when the test
            // advances that clock.
            while (!release)
                co_await rig.clock->sleep(1s, {});
            co_return AccountsActionOutcome();
        };
    }
    void end(StoreRig& rig) {
        release = true;
        // Advancing by 1s wakes the pending sleep, which now sees release set and returns a
        // default outcome.
        rig.clock->advance(1s);
    }
};

TEST(AccountsStoreAction, ActionsRunOneAtATimeAndOnlyWithAClient) {
    StoreRig rig;
    // With no client attached, refresh is turned down at once with false, and the store never
    // becomes busy.
    EXPECT_EQ(finish(rig.store->refresh()), std::optional<bool>(false));
    EXPECT_FALSE(rig.store->busy());
    EXPECT_EQ(rig.generation(), 0);

    rig.attachWith(fixturePage());
    HeldAction first;
    test::SignalCount busyChanges(rig.store.get(), &AccountsStore::busyChanged);
    std::optional<bool> firstRan;
    // keep writes the action's result into firstRan when it ends; firstRan stays empty while the
    // action is held.
    test::keep(rig.store->perform(first.action(rig)), &firstRan);
    EXPECT_TRUE(rig.store->busy());
    // Generation and request count are captured so the turned-down calls can be shown to change
    // neither.
    const auto generation = rig.generation();
    const auto requests = rig.transport->requests().size();

    // Each of these must be turned down while the held action runs: false, with no request, notice
    // or chime.
    const std::function<QCoro::Task<bool>(AccountsStore&)> others[] = {
        [](AccountsStore& store) { return store.refresh(); },
        [](AccountsStore& store) { return store.setSounds(false); },
        [](AccountsStore& store) { return store.verb("use", fixturePage().view.rows.first()); },
        [](AccountsStore& store) { return store.setPriority(std::nullopt); },
    };
    for (const auto& other : others)
        EXPECT_EQ(finish(other(*rig.store)), std::optional<bool>(false));
    EXPECT_TRUE(rig.store->busy());
    EXPECT_EQ(rig.generation(), generation);
    EXPECT_EQ(rig.transport->requests().size(), requests);
    EXPECT_FALSE(rig.store->notice().has_value());
    EXPECT_TRUE(rig.chimes.isEmpty());

    first.end(rig);
    EXPECT_EQ(firstRan, std::optional<bool>(true));
    EXPECT_FALSE(rig.store->busy());
    // Exactly two busy changes: on when the first action began and off when it ended; the
    // turned-down calls add none.
    EXPECT_EQ(busyChanges.count(), 2);
    EXPECT_FALSE(rig.store->notice().has_value()); // a plain action shows and plays what it chooses: here nothing
    EXPECT_TRUE(rig.chimes.isEmpty());
}

TEST(AccountsStoreAction, EveryFailureBecomesAnErrorNoticeWithTheErrorChime) {
    const struct {
        const char* name;
        std::function<void(test::FakeAccountsTransport&)> answer;
        bool soundsOff;
        const char* text;
    } cases[] = {
        {"refused", [](auto& fake) { fake.answer(409, R"({"error":"account busy"})"); }, false, "account busy (409)"},
        {"unreadable", [](auto& fake) { fake.answer(200, "not json"); }, false,
         "The accounts service returned an unreadable response."},
        {"unreachable", [](auto& fake) { fake.fail(-1004); }, false,
         "The accounts service is unreachable (network code -1004)."},
        {"sounds off", [](auto& fake) { fake.answer(500, "{}"); }, true, "Request refused (500)"},
    };
    // Each case gets a fresh rig, and its answer is queued before refresh so that refresh receives
    // it.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        rig.attachWith(fixturePage([&](AccountsPageState& page) { page.sounds = !row.soundsOff; }));
        const auto before = *rig.store->state();
        row.answer(*rig.transport);
        // refresh still finishes with true because the action ran. The failure shows only in the
        // notice: a 409 with error "account busy" reads "account busy (409)", and a 500 with no
        // error field reads "Request refused (500)".
        EXPECT_EQ(finish(rig.store->refresh()), std::optional<bool>(true));
        EXPECT_FALSE(rig.store->busy());
        ASSERT_TRUE(rig.store->notice().has_value());
        EXPECT_EQ(rig.store->notice()->text, QString::fromUtf8(row.text));
        EXPECT_TRUE(rig.store->notice()->error);
        EXPECT_EQ(rig.chimes, row.soundsOff ? Sounds{} : Sounds{Chime::Sound::refused});
        // A failure leaves the held page untouched.
        EXPECT_EQ(*rig.store->state(), before);
    }
}

TEST(AccountsStoreAction, CancelledCallsAndTheActionsOwnRefusalsAreFailuresToo) {
    StoreRig rig; // no page: sounds count as on
    rig.store->attach(rig.client());
    // Clears any notice left by attaching, so the notices checked below come from the two actions.
    rig.store->setNotice(std::nullopt);

    // The transport never answers and the token is cancelled before the call, so refresh can only
    // end as a cancellation.
    rig.transport->hang();
    AccountsAction cancelled = [](std::shared_ptr<AccountsAPI> api) -> QCoro::Task<AccountsActionOutcome> {
        const auto token = CancelToken::create();
        token.cancel();
        auto reply = co_await api->refresh(token);
        co_return AccountsActionOutcome::failureOf(reply);
    };
    finish(rig.store->perform(cancelled));
    ASSERT_TRUE(rig.store->notice().has_value());
    EXPECT_EQ(rig.store->notice()->text, AccountsCancellation().localizedDescription());
    EXPECT_TRUE(rig.store->notice()->error);

    AccountsAction refusing = [](std::shared_ptr<AccountsAPI>) -> QCoro::Task<AccountsActionOutcome> {
        // An action can fail on its own by returning a NativeFlowError, whose text becomes the
        // notice.
        co_return NativeFlowError(QStringLiteral("Installation failed"));
    };
    finish(rig.store->perform(refusing));
    EXPECT_EQ(rig.store->notice()->text, QStringLiteral("Installation failed"));
    // One refused chime for each failed action, the cancellation included.
    EXPECT_EQ(rig.chimes, (Sounds{Chime::Sound::refused, Chime::Sound::refused}));
    EXPECT_FALSE(rig.store->busy());
}

TEST(AccountsStoreAction, VerbRepliesAreTakenWhetherOrNotTheyAgree) {
    const struct {
        const char* name;
        bool withPage;
        bool ok;
        Sounds chimes;
    } cases[] = {
        {"agreed", true, true, {Chime::Sound::done}},
        {"refused by the service", true, false, {Chime::Sound::refused}},
        {"no page held", false, true, {Chime::Sound::done}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        if (row.withPage)
            rig.attachWith(fixturePage());
        else
            rig.store->attach(rig.client()); // its load fails: no page is held
        rig.transport->answer(200, verbReply(row.ok, "Done with work"));
        // Row 2 of the fixture is claude-personal, whose id the request body must carry.
        const AccountView account = fixturePage().view.rows.at(2);
        // The verb name becomes the last path segment: reset-credit posts to
        // /api/accounts/reset-credit.
        EXPECT_EQ(finish(rig.store->verb("reset-credit", account)), std::optional<bool>(true));
        const auto& request = rig.transport->last();
        EXPECT_EQ(request.path, QStringLiteral("/api/accounts/reset-credit"));
        EXPECT_EQ(body(request), (nlohmann::json{{"id", "claude-personal"}}));
        ASSERT_TRUE(rig.store->notice().has_value());
        EXPECT_EQ(rig.store->notice()->text, QStringLiteral("Done with work"));
        // The notice is marked as an error exactly when the reply's ok is false, yet its text is
        // shown either way.
        EXPECT_EQ(rig.store->notice()->error, !row.ok);
        EXPECT_EQ(rig.chimes, row.chimes);
        if (row.withPage) {
            // The view is swapped in, recognised by at being 42.
            EXPECT_EQ(rig.store->state()->view.at, 42);
            EXPECT_EQ(rig.store->state()->locale, fixturePage().locale); // the rest of the page stays
        } else {
            EXPECT_FALSE(rig.store->state().has_value());
        }
    }
}

TEST(AccountsStoreAction, RefreshTakesTheNewGlanceAndSaysSoInThePagesLanguage) {
    const struct {
        const char* locale; // null: no page held, the system's language decides
        const char* text;
    } cases[] = {{"fr_FR", "Comptes actualisés"},
                 {"FR", "Comptes actualisés"},
                 {"en_GB", "Accounts updated"},
                 {nullptr, nullptr}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.locale ? row.locale : "no page");
        StoreRig rig;
        if (row.locale) {
            rig.attachWith(fixturePage([&](AccountsPageState& page) { page.locale = row.locale; }));
        } else {
            // With no page wanted, the load made by attach is answered 503 so that nothing is held
            // before refresh.
            rig.transport->answer(503, "{}");
            rig.store->attach(rig.client());
        }
        auto view = fixturePage().view;
        view.at = 7;
        rig.transport->answer(200, QByteArray::fromStdString(nlohmann::json{{"view", codec::toJson(view)}}.dump()));
        finish(rig.store->refresh());
        EXPECT_EQ(rig.transport->last().path, QStringLiteral("/api/accounts/refresh"));
        EXPECT_EQ(body(rig.transport->last()), nlohmann::json::object());
        // With a page, the refreshed view replaces the held one; without a page, none is created
        // from the reply.
        if (row.locale)
            EXPECT_EQ(rig.store->state()->view.at, 7);
        else
            EXPECT_FALSE(rig.store->state().has_value());
        const QString text =
            row.text ? QString::fromUtf8(row.text)
                     : rig.store->text(QStringLiteral("Comptes actualisés"), QStringLiteral("Accounts updated"));
        EXPECT_EQ(rig.store->notice()->text, text);
        EXPECT_FALSE(rig.store->notice()->error);
        EXPECT_EQ(rig.chimes, Sounds{Chime::Sound::done});
    }
}

TEST(AccountsStoreAction, SettingsWriteTheServicesValueSilently) {
    using Check = std::function<void(const AccountsPageState&)>;
    const struct {
        const char* name;
        std::function<QCoro::Task<bool>(AccountsStore&)> change;
        QByteArray reply;
        const char* path;
        nlohmann::json sent;
        Check check;
    } cases[] = {
        {"privacy",
         [](AccountsStore& s) { return s.setPrivacy(true); },
         R"({"emailsHidden":true})",
         "/api/accounts/privacy",
         {{"hidden", true}},
         [](const AccountsPageState& page) { EXPECT_EQ(page.emailsHidden, std::optional<bool>(true)); }},
        // The value written is the reply's, not the one asked for.
        {"sounds",
         [](AccountsStore& s) { return s.setSounds(true); },
         R"({"sounds":false})",
         "/api/accounts/sounds",
         {{"on", true}},
         [](const AccountsPageState& page) { EXPECT_EQ(page.sounds, std::optional<bool>(false)); }},
        {"notify",
         [](AccountsStore& s) { return s.setNotify(false); },
         R"({"notifyOnce":false})",
         "/api/accounts/notify",
         {{"on", false}},
         [](const AccountsPageState& page) { EXPECT_FALSE(page.notifyOnce); }},
        // The rotation map is replaced whole.
        {"rotation",
         [](AccountsStore& s) { return s.setRotation("codex", false); },
         R"({"rotation":{"codex":false}})",
         "/api/accounts/rotate",
         {{"kind", "codex"}, {"on", false}},
         [](const AccountsPageState& page) {
             EXPECT_EQ(page.rotation, (std::optional<QMap<QString, bool>>(QMap<QString, bool>{{"codex", false}})));
         }},
        {"priority cleared",
         [](AccountsStore& s) { return s.setPriority(std::nullopt); },
         R"({"priorityProject":null})",
         "/api/accounts/priority-project",
         {{"cwd", nullptr}},
         [](const AccountsPageState& page) { EXPECT_FALSE(page.priorityProject.has_value()); }},
        {"priority set",
         [](AccountsStore& s) { return s.setPriority(QStringLiteral("/src/atlas")); },
         R"({"priorityProject":"/src/atlas"})",
         "/api/accounts/priority-project",
         {{"cwd", "/src/atlas"}},
         [](const AccountsPageState& page) { EXPECT_EQ(page.priorityProject, std::optional<QString>("/src/atlas")); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        // Each setting starts from a value that differs from the reply, so writing the reply is
        // visible.
        rig.attachWith(fixturePage([](AccountsPageState& page) {
            page.emailsHidden = false;
            page.notifyOnce = true;
            page.rotation = QMap<QString, bool>{{"claude", true}};
            page.priorityProject = QStringLiteral("/elsewhere");
        }));
        const auto requests = rig.transport->requests().size();
        rig.transport->answer(200, row.reply);
        EXPECT_EQ(finish(row.change(*rig.store)), std::optional<bool>(true));
        ASSERT_EQ(rig.transport->requests().size(), requests + 1); // no reload: the popover is not shown
        EXPECT_EQ(rig.transport->last().path, QString::fromUtf8(row.path));
        EXPECT_EQ(body(rig.transport->last()), row.sent);
        row.check(*rig.store->state());
        EXPECT_FALSE(rig.store->notice().has_value());
        EXPECT_TRUE(rig.chimes.isEmpty());

        // A failed change leaves the page as it was.
        const auto before = *rig.store->state();
        // A 503 with error "later" must give the notice "later (503)" and leave the page as it
        // was.
        rig.transport->answer(503, R"({"error":"later"})");
        finish(row.change(*rig.store));
        EXPECT_EQ(*rig.store->state(), before);
        EXPECT_EQ(rig.store->notice()->text, QStringLiteral("later (503)"));
    }
}

TEST(AccountsStoreAction, WithSoundsSwitchedOffFailuresAreSilent) {
    StoreRig rig;
    rig.attachWith(fixturePage());
    rig.transport->answer(200, R"({"sounds":false})");
    // Once the page holds sounds as false, later failures play nothing.
    finish(rig.store->setSounds(false));
    rig.transport->answer(500, R"({"error":"nope"})");
    finish(rig.store->refresh());
    EXPECT_EQ(rig.store->notice()->text, QStringLiteral("nope (500)"));
    EXPECT_TRUE(rig.chimes.isEmpty());
}

TEST(AccountsStoreAction, ThePriorityReloadsThePageWhileThePopoverIsShown) {
    StoreRig rig;
    rig.attachWith(fixturePage());
    // Both answers are queued before setVisible(true) so that the loads made on showing the
    // popover are satisfied.
    rig.transport->answer(200, json(fixturePage()));
    rig.transport->answer(200, R"({"at":1,"folders":0,"byAccount":{},"failures":[]})");
    rig.store->setVisible(true);
    const auto shown = rig.transport->requests().size();

    rig.transport->answer(200, R"({"priorityProject":"/src/atlas"})");
    rig.transport->answer(200, json(fixturePage()));
    finish(rig.store->setPriority(QStringLiteral("/src/atlas")));
    // While the popover is shown, a priority change is followed by a reload of /api/accounts.
    EXPECT_EQ(rig.paths().mid(shown), (QList<QString>{"/api/accounts/priority-project", "/api/accounts"}));

    // Turned down because another action runs: the reload is tried, and skipped for the same reason.
    HeldAction held;
    rig.store->perform(held.action(rig));
    EXPECT_EQ(finish(rig.store->setPriority(std::nullopt)), std::optional<bool>(false));
    // Still only the earlier change and its reload: the turned-down call added no request, and
    // neither did its reload.
    EXPECT_EQ(rig.transport->requests().size(), shown + 2);
    held.end(rig);

    rig.store->setVisible(false);
    rig.transport->answer(200, R"({"priorityProject":null})");
    finish(rig.store->setPriority(std::nullopt));
    // Once hidden, a priority change sends only its own request, so the count rises by one.
    EXPECT_EQ(rig.transport->requests().size(), shown + 3);
}

TEST(AccountsStoreAction, TheWaitAlertChoiceIsStoredAndHandedToTheEngine) {
    StoreRig rig;
    QList<qint64> sent;
    rig.store->setSendWaitAlert([&](qint64 minutes) { sent.append(minutes); });
    for (const qint64 minutes : {5, 7}) {
        // Each value is stored and passed to the hook in order; the service receives no request
        // for it.
        rig.store->setWaitAlert(minutes);
        EXPECT_EQ(rig.store->waitAlert(), std::optional<qint64>(minutes));
    }
    EXPECT_EQ(sent, (QList<qint64>{5, 7}));
    EXPECT_TRUE(rig.transport->requests().isEmpty());

    // Without a hook the choice is still stored.
    StoreRig bare;
    bare.store->setWaitAlert(2);
    EXPECT_EQ(bare.store->waitAlert(), std::optional<qint64>(2));
}

TEST(AccountsStoreAction, SessionsAreMovedOrControlledOnlyAsTheyAreStillListed) {
    // listed() gives a fresh copy of the first claude demand session each time. Each case edits
    // that copy, so the store must compare it with the held page before sending.
    const auto listed = [] { return fixturePage().view.demandFor("claude").first(); }; // claude:atlas
    using Edit = std::function<void(AccountDemandSessionView&)>;
    const struct {
        const char* name;
        Edit edit; // applied to the session the user acted on
        const char* target;
        const char* verb; // null: a move
        bool sent;
    } cases[] = {
        {"move to a target", {}, "claude-old", nullptr, true},
        {"interrupt", {}, nullptr, "interrupt", true},
        {"stop", {}, nullptr, "stop", true},
        {"no longer listed", [](auto& s) { s.key = "claude:gone"; }, "claude-old", nullptr, false},
        {"other holder", [](auto& s) { s.control->holder = 70; }, "claude-old", nullptr, false},
        {"other row", [](auto& s) { s.control->rowId = "claude-team"; }, "claude-old", nullptr, false},
        {"other name", [](auto& s) { s.control->name = "atlas-2"; }, nullptr, "interrupt", false},
        {"verbs reordered",
         [](auto& s) {
             s.control->verbs = {"stop", "interrupt"};
         },
         nullptr, "stop", false},
        {"no control acted on", [](auto& s) { s.control.reset(); }, "claude-old", nullptr, false},
        {"target not offered", {}, "codex-main", nullptr, false},
        {"verb not offered", {}, nullptr, "resume", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        rig.attachWith(fixturePage());
        auto session = listed();
        if (row.edit)
            row.edit(session);
        const auto requests = rig.transport->requests().size();
        rig.transport->answer(200, verbReply(true, "Moved"));
        // A null verb means a move through move(); otherwise the call goes through control().
        const auto ran = finish(row.verb ? rig.store->control(session, "claude", row.verb)
                                         : rig.store->move(session, "claude", row.target));
        EXPECT_EQ(ran, std::optional<bool>(row.sent));
        // Turned down: false, and no request, notice or chime.
        if (!row.sent) {
            EXPECT_EQ(rig.transport->requests().size(), requests);
            EXPECT_FALSE(rig.store->notice().has_value());
            EXPECT_TRUE(rig.chimes.isEmpty());
            continue;
        }
        const auto& request = rig.transport->last();
        if (row.verb) {
            EXPECT_EQ(request.path, QStringLiteral("/api/accounts/control"));
            // The body carries the listed session's fields, holder 7, row claude-work and name
            // atlas, plus the chosen verb.
            EXPECT_EQ(body(request), (nlohmann::json{{"kind", "claude"},
                                                     {"holder", 7},
                                                     {"rowId", "claude-work"},
                                                     {"name", "atlas"},
                                                     {"verb", row.verb}}));
        } else {
            EXPECT_EQ(request.path, QStringLiteral("/api/accounts/switch"));
            EXPECT_EQ(body(request), (nlohmann::json{{"kind", "claude"},
                                                     {"holder", 7},
                                                     {"rowId", "claude-work"},
                                                     {"name", "atlas"},
                                                     {"to", row.target}}));
        }
        EXPECT_EQ(rig.store->notice()->text, QStringLiteral("Moved"));
        EXPECT_EQ(rig.chimes, Sounds{Chime::Sound::done});
    }

    // A listed session without targets cannot be moved; one of another kind is not looked for.
    StoreRig rig;
    rig.attachWith(fixturePage());
    // The fixture's second claude session, which offers no move targets.
    const auto notes = fixturePage().view.demandFor("claude").at(1);
    EXPECT_EQ(finish(rig.store->move(notes, "claude", "claude-old")), std::optional<bool>(false));
    EXPECT_EQ(finish(rig.store->control(listed(), "codex", "interrupt")), std::optional<bool>(false));
    // The one request counted comes from attaching; neither call sent anything.
    EXPECT_EQ(rig.transport->requests().size(), 1);
}

} // namespace
} // namespace ombrix
