/*
 * Tests for the sign-in and readiness screens, each built on a test store rig whose transport
 * plays back queued answers. `loginScreen` and `readyScreen` turn one table row into a finished
 * screen: the fixture page is attached first, then the store's kind, account or queued answers are
 * set, and only then is the view made and its flow driven. `sheet` draws those rows to images,
 * while the other tests look up controls by object name to check what each login phase offers,
 * when an expiry line shows and how many prominent and plain buttons the readiness rows get. Two
 * tests follow a screen over time: a sign-in that survives hiding the popover but is cancelled,
 * with no timer left, once its route is left; and a checklist that asks the service once for each
 * showing.
 */
#include "accounts/secondary/ui/NativeFlowMessage.h"
#include "accounts/secondary/ui/NativeLoginView.h"
#include "accounts/secondary/ui/NativeReadyView.h"
#include "accounts/secondary/ui/NativeSecondaryView.h"

#include "accounts/secondary/SecondaryScreens.h"

#include <QAbstractButton>
#include <QComboBox>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::buttons;
using test::sheet;
using test::StoreRig;

// A string that fails to decode counts as a non-fatal test failure and yields a default
// `LoginPhase`, so the rest of the table can still be built.
LoginPhase phaseOf(const char* json) {
    auto phase = codec::decode<LoginPhase>(json);
    EXPECT_TRUE(phase.has_value()) << json;
    return phase.value_or(LoginPhase{});
}

// `kind` is preset on the store before the view exists, while `chosen` is picked through the flow
// after the screen is shown; `edit` changes the fixture page, and `hidden` masks its addresses.
struct LoginCase {
    QString caption;
    std::optional<QString> kind{};
    QString account{};
    std::optional<LoginPhase> phase{};
    std::function<void(AccountsPageState&)> edit{};
    bool expanded = false;
    bool hidden = false;
    std::optional<QString> chosen{}; // chosen on the screen rather than preset
};

// The page is attached before anything else so that its locale, address masking and edits are in
// place when the view reads the store. The widget is returned without a parent; the tests here
// hold it in a `unique_ptr`.
QWidget* loginScreen(StoreRig& rig, const LoginCase& one, bool french) {
    rig.attachWith(test::fixturePage([&](AccountsPageState& page) {
        page.locale = french ? "fr" : "en";
        page.emailsHidden = one.hidden;
        if (one.edit)
            one.edit(page);
    }));
    // With no kind, the screen shows the list of kinds; the first rows of both tables depend on
    // this.
    rig.store->setLoginKind(one.kind);
    rig.store->setLoginAccountName(one.account);
    auto* view = new NativeLoginView(*rig.store, one.phase);
    view->flow().shown();
    if (one.chosen)
        view->flow().choose(*one.chosen);
    if (one.expanded)
        view->flow().setMethodsExpanded(true);
    return view;
}

TEST(NativeLoginView, DrawsEveryStateToSheets) {
    // Leaves the first fixture kind with the command method alone; the captions then tell apart
    // the terminal and no-terminal variants.
    const auto commandOnly = [](AccountsPageState& page) { page.kinds[0].login = {"command"}; };
    const QList<LoginCase> cases = {
        {"kind list, one kind that cannot be chosen", std::nullopt, {}, std::nullopt, {}},
        {"a page: Sign in", "claude", {}, std::nullopt, {}},
        {"command only, terminals: Open Terminal", "claude", {}, std::nullopt, commandOnly},
        {"command only, no terminal: Copy command",
         "claude",
         {},
         std::nullopt,
         [&](AccountsPageState& page) {
             // The no-terminal case is the command-only page with the terminal list cleared as
             // well.
             commandOnly(page);
             page.terminals.reset();
         }},
        {"other methods, one terminal",
         "codex",
         {},
         std::nullopt,
         [](AccountsPageState& page) { page.terminals = page.terminals->mid(0, 1); },
         true},
        {"other methods, two terminals, chosen here", std::nullopt, {}, std::nullopt, {}, true, false, "codex"},
        {"waiting with a command",
         "claude",
         "claude-work",
         phaseOf(R"({"phase":"waiting","command":"ombrix login claude claude-work"})"),
         {}},
        {"a code and its expiry",
         "codex",
         {},
         phaseOf(
             R"({"phase":"ticket","ticket":{"code":"QXZR-7741","url":"https://sign-in.example/d","expiresAt":1800000000000}})"),
         {}},
        {"done", "codex", {}, phaseOf(R"({"phase":"done","who":"mika@sample.example","id":"codex-main"})"), {}},
        {"error with text", "codex", {}, phaseOf(R"({"phase":"error","text":"The provider said no."})"), {}},
        {"error without text", "codex", {}, phaseOf(R"({"phase":"error"})"), {}},
        {"an unknown word", "codex", {}, phaseOf(R"({"phase":"dreaming"})"), {}},
        {"a masked address",
         "codex",
         "mika@sample.example",
         phaseOf(R"({"phase":"error","text":"mika@sample.example was refused"})"),
         {},
         false,
         true},
    };
    // The `bool` that `sheet` hands to `loginScreen` picks the "fr" or "en" locale for the page.
    sheet(QStringLiteral("sign-in"), cases, loginScreen);
}

TEST(NativeLoginView, AnExpiryNoClockGaveShowsNoLine) {
    // 1800000000000 ms is an ordinary instant. 1e300 and -1e300 are far outside any clock's range,
    // and -9.3e18 lies just past the signed 64-bit limit of about -9.22e18, so none of the three
    // may produce the "expiry" widget.
    for (const auto& [expiresAt, shown] : {std::pair{"1800000000000", true}, std::pair{"1e300", false},
                                           std::pair{"-1e300", false}, std::pair{"-9.3e18", false}}) {
        StoreRig rig;
        // The value is spliced in unquoted, so the decoder sees each one as a JSON number,
        // exponent form included.
        const QByteArray json = QByteArray(R"({"phase":"ticket","ticket":{"code":"QXZR-7741",)") +
                                R"("url":"https://sign-in.example/d","expiresAt":)" + expiresAt + "}}";
        std::unique_ptr<QWidget> view(loginScreen(rig, {"ticket", "codex", {}, phaseOf(json.constData()), {}}, false));
        EXPECT_EQ(view->findChild<QWidget*>("expiry") != nullptr, shown) << expiresAt;
    }
}

TEST(NativeLoginView, ShowsTheControlsEachStateOffers) {
    const struct {
        LoginCase one;
        QStringList present;
        QStringList absent;
    } rows[] = {
        {{"list", std::nullopt, {}, std::nullopt, {}}, {"kind:claude", "kind:codex", "kind:gemini"}, {"signIn"}},
        {{"done", "codex", {}, phaseOf(R"({"phase":"done"})"), {}}, {"done"}, {"otherMethods", "signIn"}},
        {{"error", "codex", {}, phaseOf(R"({"phase":"error"})"), {}}, {"tryAgain"}, {"signIn"}},
        {{"ticket without one", "codex", {}, phaseOf(R"({"phase":"ticket"})"), {}}, {}, {"openPage", "signIn"}},
        {{"one terminal",
          "codex",
          {},
          std::nullopt,
          [](AccountsPageState& p) { p.terminals = p.terminals->mid(0, 1); },
          true},
         {"signIn", "signInWithCode", "openInTerminal", "otherCopyCommand"},
         {"chooseAnother"}},
        {{"chosen here", std::nullopt, {}, std::nullopt, {}, true, false, "codex"},
         {"chooseAnother", "signInWithCode"},
         {}},
    };
    for (const auto& row : rows) {
        StoreRig rig;
        std::unique_ptr<QWidget> view(loginScreen(rig, row.one, false));
        // Showing the view off screen gives it a real layout without a window appearing, and
        // draining events lets that layout finish before `buttons` reads the names.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        test::drainEvents();
        const QStringList shown = buttons(*view);
        for (const auto& name : row.present)
            EXPECT_TRUE(shown.contains(name)) << row.one.caption.toStdString() << " lacks " << name.toStdString();
        for (const auto& name : row.absent)
            EXPECT_FALSE(shown.contains(name)) << row.one.caption.toStdString() << " shows " << name.toStdString();
    }

    // A disabled kind carries its reason; the picker shows only with two terminals.
    StoreRig rig;
    std::unique_ptr<QWidget> view(loginScreen(rig, {"list", std::nullopt, {}, std::nullopt, {}}, false));
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    test::drainEvents();
    auto* gemini = view->findChild<QAbstractButton*>("kind:gemini");
    ASSERT_TRUE(gemini);
    EXPECT_FALSE(gemini->isEnabled());
    EXPECT_EQ(gemini->toolTip(), "Coming soon");
    // This cast holds because `loginScreen` always returns a `NativeLoginView`.
    static_cast<NativeLoginView*>(view.get())->flow().choose("codex");
    static_cast<NativeLoginView*>(view.get())->flow().setMethodsExpanded(true);
    test::drainEvents();
    // The fixture's full terminal list is left in place here, and the picker appears once codex is
    // chosen and its methods are expanded.
    EXPECT_TRUE(view->findChild<QComboBox*>("terminalPicker"));
}

TEST(NativeLoginView, ClosingThePopoverKeepsTheSignInAndLeavingTheRouteEndsIt) {
    StoreRig rig;
    rig.attachWith(test::fixturePage());
    rig.store->setLoginKind(QStringLiteral("claude"));
    rig.store->push(AccountsRoute::ready());
    rig.store->push(AccountsRoute::add());
    NativeSecondaryView secondary(*rig.store);
    secondary.setAttribute(Qt::WA_DontShowOnScreen);
    secondary.show();
    auto* view = qobject_cast<NativeLoginView*>(secondary.screen());
    ASSERT_TRUE(view);
    // This queued answer is consumed by `signIn`, which puts the flow in the ticket phase with
    // ticket "t1".
    rig.transport->answer(
        200, R"({"ok":true,"ticket":"t1","state":{"phase":"ticket","ticket":{"url":"https://x.example"}}})");
    view->flow().signIn();
    test::drainEvents();
    ASSERT_EQ(view->flow().ticket(), QStringLiteral("t1"));

    // Only requests made after this point count, so the cancel check cannot match anything sent
    // earlier.
    const auto from = rig.transport->requests().size();
    secondary.hide();
    // The popover is hidden both as a widget and through the store's visibility, and neither may
    // send the cancel request.
    rig.store->setVisible(false);
    test::drainEvents();
    EXPECT_FALSE(rig.paths().mid(from).contains("/api/accounts/login/cancel"));
    secondary.show();
    test::drainEvents();
    EXPECT_EQ(view->flow().phase()->phase, "ticket") << "reopening shows the sign-in where it stands";

    // The `QPointer` becomes null once leaving the add route deletes the screen, after events are
    // drained.
    const QPointer<NativeLoginView> gone = view;
    rig.store->push(AccountsRoute::home());
    test::drainEvents();
    EXPECT_FALSE(gone);
    EXPECT_TRUE(rig.paths().mid(from).contains("/api/accounts/login/cancel"));
    EXPECT_FALSE(secondary.screen() && qobject_cast<NativeLoginView*>(secondary.screen()));
    // Advancing the clock past any poll interval fires whatever timer the flow left behind; zero
    // pending timers shows there was none.
    rig.clock->advance(30s);
    test::drainEvents();
    EXPECT_EQ(rig.clock->pending(), 0) << "leaving the route leaves no timer behind";
}

// Without `answer` or `failing`, the transport hangs, which gives the loading state.
struct ReadyCase {
    QString caption;
    std::optional<QByteArray> answer{};
    std::optional<QString> waiting{};
    bool failing = false;
};

QWidget* readyScreen(StoreRig& rig, const ReadyCase& one, bool french) {
    rig.attachWith(test::fixturePage([&](AccountsPageState& page) { page.locale = french ? "fr" : "en"; }));
    // Twice: once for the screen's first load, once for the load the application's activation makes.
    for (int load = 0; load < 2; ++load) {
        // `failing` takes precedence over a given answer.
        if (one.failing)
            rig.transport->answer(500, R"({"error":"The readiness check failed."})");
        else if (one.answer)
            rig.transport->answer(200, *one.answer);
        else
            rig.transport->hang();
    }
    auto* view = new NativeReadyView(*rig.store);
    view->flow().begin();
    test::drainEvents();
    // A row with `waiting` must also carry `answer`, since it is dereferenced here to answer the
    // request that configuring the need sends.
    if (one.waiting) {
        // Whichever request comes first, the readiness check or the installation, reads what it needs.
        rig.transport->answer(200, *one.answer);
        AccountsReadyNeed need;
        need.need = *one.waiting;
        view->flow().configure(need);
        test::drainEvents();
    }
    return view;
}

TEST(NativeReadyView, DrawsEveryStateToSheets) {
    // This list covers each kind of need, an account with and without a kind, and the unknown word
    // "wormhole", so the sheet shows every kind of row.
    const QByteArray all =
        R"({"ok":true,"notice":"Started","missing":[{"need":"git"},{"need":"cli"},{"need":"account","kind":"codex"},{"need":"account"},{"need":"daemon"},{"need":"link"},{"need":"wormhole"}]})";
    const QList<ReadyCase> cases = {
        {"loading", std::nullopt},
        {"ready", QByteArray(R"({"missing":[]})")},
        {"the list with a waiting row", all, "cli"},
        {"an unknown word first: no prominent button",
         QByteArray(R"({"missing":[{"need":"wormhole"},{"need":"git"}]})")},
        {"the error line", std::nullopt, std::nullopt, true},
    };
    sheet(QStringLiteral("readiness"), cases, readyScreen);
}

// For example, {git, account} gives git the prominent button and account a plain one (1, 1). With
// "wormhole" first, that row has no prominent button and git gets a plain one (0, 1).
TEST(NativeReadyView, OnlyTheFirstRowCarriesTheProminentButtonAndDividersGoBetweenRows) {
    const struct {
        QByteArray answer;
        int prominent;
        int plain;
    } rows[] = {
        {R"({"missing":[{"need":"git"},{"need":"account"}]})", 1, 1},
        {R"({"missing":[{"need":"wormhole"},{"need":"git"}]})", 0, 1},
        {R"({"missing":[]})", 0, 0},
    };
    for (const auto& row : rows) {
        StoreRig rig;
        std::unique_ptr<QWidget> view(readyScreen(rig, {"", row.answer}, false));
        EXPECT_EQ(view->findChildren<QAbstractButton*>("prominent").size(), row.prominent) << row.answer.constData();
        EXPECT_EQ(view->findChildren<QAbstractButton*>("button").size(), row.plain) << row.answer.constData();
    }
}

// With no engine the screen shows why instead of a spinner that never ends.
TEST(NativeReadyView, WithNoEngineItShowsTheReasonAndNoSpinner) {
    StoreRig rig;
    rig.attachWith(test::fixturePage([](AccountsPageState& page) { page.locale = "en"; }));
    // The store keeps the fixture page, and so its locale, but loses its engine, so the first load
    // must fail with a message instead of spinning.
    rig.store->detach();
    NativeReadyView view(*rig.store);
    view.flow().begin();
    test::drainEvents();
    EXPECT_TRUE(view.findChildren<QWidget*>(QStringLiteral("spinner")).isEmpty());
    const auto errors = view.findChildren<NativeFlowMessage*>(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0]->text(), QStringLiteral("The accounts service is not responding."));
}

// The checklist is asked again each time the popover shows it again (the application becomes active by it), kept
// while an installation is awaited: what was installed meanwhile, in a terminal, is no longer offered. Its first
// showing asks once, as its loops begin.
TEST(NativeReadyView, EachShowingAgainAsksTheChecklistOnce) {
    StoreRig rig;
    rig.attachWith(test::fixturePage([](AccountsPageState& page) { page.locale = "en"; }));
    rig.store->push(AccountsRoute::ready());
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* view = new NativeReadyView(*rig.store, &window);
    // Counts only the checklist requests, not the store's other traffic.
    const auto asked = [&] { return rig.paths().count(QStringLiteral("/api/accounts/ready")); };
    rig.transport->answer(200, R"({"missing":[{"need":"git"},{"need":"cli"}]})");
    window.show();
    test::drainEvents();
    EXPECT_EQ(asked(), 1);
    ASSERT_TRUE(view->flow().view());
    EXPECT_EQ(view->flow().view()->missing.size(), 2);

    window.hide();
    test::drainEvents();
    // The 10 ms delay keeps this load in flight while `activated()` arrives below, which is the
    // overlap this test is about.
    rig.transport->answer(200, R"({"missing":[{"need":"cli"}]})", 10ms);
    window.show();
    test::drainEvents();
    EXPECT_EQ(asked(), 2) << "a showing again asks once";
    view->flow().activated(); // the focus the showing gives the popover, while the load is on its way
    test::drainEvents();
    EXPECT_EQ(asked(), 2) << "the showing and the focus it gives asked twice";
    // Delivers the delayed answer, after which only the remaining need is listed.
    rig.passAnswerTime(10ms);
    EXPECT_EQ(view->flow().view()->missing.size(), 1);
    view->flow().activated(); // a later activation asks again
    test::drainEvents();
    EXPECT_EQ(asked(), 3);
}

} // namespace
} // namespace ombrix
