/*
 * Tests the secondary popover's computers, fleet and sign-in screens by driving them against a
 * StoreRig whose transport replies with queued answers, in the order the screens send requests.
 * The builders computersScreen and fleetScreen attach a page, push a route and queue each answer
 * twice, because both the flow's own showing and the sheet's rendering read from the service. They
 * then build the view, show its flow, drain events and flush deferred deletes, so only the final
 * contents remain. The tests draw every state to sheets and confirmation boxes, and check which
 * named buttons and labels each state offers. They simulate typing and key presses, and check that
 * a screen kept across a reopen holds what the user did while dropping a question whose row is
 * gone.
 */
#include "accounts/secondary/ui/NativeComputersView.h"
#include "accounts/secondary/ui/NativeFleetView.h"
#include "accounts/secondary/ui/NativeLoginView.h"
#include "accounts/secondary/ui/NativeSecondaryView.h"

#include "accounts/moves/NativeResumeRequest.h"
#include "accounts/secondary/SecondaryScreens.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::buttons;
using test::sheet;
using test::StoreRig;

// The service is down and no computer is linked.
const QByteArray kStopped = R"({"daemon":{"up":false},"computers":[]})";
const QByteArray kUpEmpty = R"({"daemon":{"up":true,"outdated":false},"computers":[]})";
// Four rows cover each combination of reaches and reached, including one with reached absent. The
// last row's name has the shape of an email address, for the hidden-address case.
const QByteArray kOutdatedRows = R"({"daemon":{"up":true,"outdated":true},"computers":[)"
                                 R"({"name":"atelier","machineId":"m1","reaches":true,"reached":true},)"
                                 R"({"name":"loft","machineId":"m2","reaches":true,"reached":false},)"
                                 R"({"name":"annex","machineId":"m3","reaches":false},)"
                                 R"({"name":"noa@sample.example","machineId":"m4","reaches":true}]})";

// EXPECT_TRUE only records a failure, so a fixture that does not decode still returns an empty
// optional and the case goes on as a screen with no link.
std::optional<AccountsLinkState> linkOf(const char* json) {
    auto link = codec::decode<AccountsLinkState>(std::string_view(json));
    EXPECT_TRUE(link.has_value()) << json;
    return link;
}

// sendEvent delivers synchronously, so the widget has handled both the press and the release
// before this returns. `text` is what a line edit would insert; it stays empty for keys such as
// Escape.
void press(QWidget* widget, int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &up);
}

// Types `text` into `widget` one key at a time, as the user would.
void type(QWidget* widget, const QString& text) {
    // The key code comes from the upper-case character, so 'x' is sent as Qt::Key_X with text "x"
    // and a space as Qt::Key_Space with text " ".
    for (const QChar c : text)
        press(widget, c.toUpper().unicode(), QString(c)); // printable ASCII keys are their own codes
}

// Collects labels at any depth. isVisibleTo judges visibility relative to `widget`, so this works
// even when no top-level window is on screen.
QStringList labels(QWidget& widget) {
    QStringList texts;
    for (auto* label : widget.findChildren<QLabel*>())
        if (label->isVisibleTo(&widget))
            texts << label->text();
    return texts;
}

// Must run before the route is pushed, so the screen draws in the chosen language from its first
// showing.
void attach(StoreRig& rig, bool french, bool hidden = false) {
    rig.attachWith(test::fixturePage([&](AccountsPageState& page) {
        page.locale = french ? "fr" : "en";
        page.emailsHidden = hidden;
    }));
}

// An aggregate filled by position in the tables below, so field order matters: {caption,
// computers, link, entry, pasted, failing, hidden}. For example, {"the error line, no list yet",
// std::nullopt, {}, {}, {}, true} sets only failing.
struct ComputersCase {
    QString caption;
    std::optional<QByteArray> computers{}; // absent: the service never answers
    // A link in progress handed to the view at construction; empty means none.
    std::optional<AccountsLinkState> link{};
    ComputerLinkEntry entry = ComputerLinkEntry::list;
    QString pasted{};
    bool failing = false;
    bool hidden = false;
};

// Returns a view with no parent, which the caller owns. The steps run in order: attach, push the
// route, queue answers, build the view, show its flow, then walk to the case's entry.
NativeComputersView* computersScreen(StoreRig& rig, const ComputersCase& one, bool french) {
    attach(rig, french, one.hidden);
    rig.store->push(AccountsRoute::computers());
    // Twice: the flow's own showing here, and the one the sheet's rendering makes.
    for (int load = 0; load < 2; ++load) {
        // A failing case answers 500 even when rows are given; otherwise rows answer 200, and with
        // neither the request hangs, which keeps the screen loading.
        if (one.failing)
            rig.transport->answer(500, R"({"error":"The computers could not be read."})");
        else if (one.computers)
            rig.transport->answer(200, *one.computers);
        else
            rig.transport->hang();
    }
    // Built only after the answers are queued, so its first request finds them.
    auto* view = new NativeComputersView(*rig.store, one.link);
    view->flow().shown();
    test::drainEvents();
    // Both choose and join start from Link a computer; join goes one step further to the field for
    // an existing link.
    if (one.entry != ComputerLinkEntry::list)
        view->flow().linkAComputer();
    if (one.entry == ComputerLinkEntry::join) {
        // The text is set before the field's screen opens, so the field is drawn already holding
        // it.
        view->flow().setPasted(one.pasted); // as if pasted on an earlier visit: the field shows it
        view->flow().alreadyHaveLink();
    }
    test::drainEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the contents drawn over go
    return view;
}

TEST(NativeComputersView, DrawsEveryStateToSheets) {
    // Each case is built through computersScreen. "loading" gives no rows and no failure, so its
    // requests hang.
    const QList<ComputersCase> lists = {
        {"loading", std::nullopt},
        {"service stopped, no computers", kStopped},
        {"service outdated, every status word, a hidden address", kOutdatedRows, {}, {}, {}, false, true},
        {"service up, no computers", kUpEmpty},
        {"the error line, no list yet", std::nullopt, {}, {}, {}, true},
        {"choose", kUpEmpty, {}, ComputerLinkEntry::choose},
        {"choose, service stopped: Create a link disabled", kStopped, {}, ComputerLinkEntry::choose},
        {"join, a pasted link", kUpEmpty, {}, ComputerLinkEntry::join, " ombrix-link://sample-pair\n"},
        {"join, nothing pasted", kUpEmpty, {}, ComputerLinkEntry::join},
    };
    sheet(QStringLiteral("computers"), lists, computersScreen);

    // Every case has the service up and varies only the link: each phase, phases with optional
    // fields missing, and a phase the screen does not know.
    const QList<ComputersCase> links = {
        {"offering, link and expiry", kUpEmpty,
         linkOf(R"({"phase":"offering","link":"ombrix-link://sample-pair","expiresAt":1800000000000})")},
        {"offering, neither link nor expiry", kUpEmpty, linkOf(R"({"phase":"offering"})")},
        {"starting", kUpEmpty, linkOf(R"({"phase":"starting"})")},
        {"linking", kUpEmpty, linkOf(R"({"phase":"linking"})")},
        {"done, both ways, named", kUpEmpty, linkOf(R"({"phase":"done","both":true,"name":"atelier"})")},
        {"done, one way, refused", kUpEmpty,
         linkOf(R"({"phase":"done","both":false,"name":"loft","refused":"The return connection was refused."})")},
        {"done, both absent", kUpEmpty, linkOf(R"({"phase":"done"})")},
        {"error with text", kUpEmpty, linkOf(R"({"phase":"error","text":"This link is malformed."})")},
        {"expired", kUpEmpty, linkOf(R"({"phase":"error","expired":true})")},
        {"stopped", kUpEmpty, linkOf(R"({"phase":"stopped"})")},
        {"stopped with text", kUpEmpty, linkOf(R"({"phase":"stopped","text":"Stopped on the other computer."})")},
        {"an unknown phase", kUpEmpty, linkOf(R"({"phase":"pondering"})")},
    };
    sheet(QStringLiteral("computers-link"), links, computersScreen);
}

// Only the first expiry yields the "expiry" widget; values too far out to make a time show no line
// at all.
TEST(NativeComputersView, AnExpiryNoClockGaveShowsNoLine) {
    for (const auto& [expiresAt, shown] : {std::pair{"1800000000000", true}, std::pair{"1e300", false},
                                           std::pair{"-1e300", false}, std::pair{"-9.3e18", false}}) {
        StoreRig rig;
        // The value is spliced in unquoted, so it reaches the decoder as a JSON number, e.g.
        // ...,"expiresAt":1e300}.
        const QByteArray json =
            QByteArray(R"({"phase":"offering","link":"ombrix-link://sample-pair","expiresAt":)") + expiresAt + "}";
        // The rig is declared first, so the view, which holds a reference to rig.store, is
        // destroyed before it.
        std::unique_ptr<QWidget> view(computersScreen(rig, {"offering", kUpEmpty, linkOf(json.constData())}, false));
        EXPECT_EQ(view->findChild<QWidget*>("expiry") != nullptr, shown) << expiresAt;
    }
}

// Each row names buttons that must and must not appear among those buttons() reports for the
// state.
TEST(NativeComputersView, ShowsTheControlsEachStateOffers) {
    const struct {
        ComputersCase one;
        QStringList present;
        QStringList absent;
    } rows[] = {
        {{"stopped", kStopped}, {"startService"}, {"linkAComputer", "details"}},
        {{"outdated", kOutdatedRows}, {"startService", "linkAComputer", "menu"}, {"details"}},
        {{"up", kUpEmpty}, {"linkAComputer"}, {"startService"}},
        {{"offering bare", kUpEmpty, linkOf(R"({"phase":"offering"})")}, {"stopWaiting"}, {"copyLink"}},
        {{"offering", kUpEmpty, linkOf(R"({"phase":"offering","link":"ombrix-link://a"})")},
         {"copyLink", "stopWaiting"},
         {}},
        {{"done", kUpEmpty, linkOf(R"({"phase":"done","both":true})")}, {"finish"}, {"tryAgain"}},
        {{"error", kUpEmpty, linkOf(R"({"phase":"error"})")}, {"tryAgain", "finish"}, {}},
        {{"unknown", kUpEmpty, linkOf(R"({"phase":"pondering"})")}, {}, {"finish", "tryAgain", "stopWaiting"}},
    };
    // A fresh rig per row keeps the answer queues of rows apart.
    for (const auto& row : rows) {
        StoreRig rig;
        std::unique_ptr<NativeComputersView> view(computersScreen(rig, row.one, false));
        const QStringList shown = buttons(*view);
        for (const auto& name : row.present)
            EXPECT_TRUE(shown.contains(name)) << row.one.caption.toStdString() << " lacks " << name.toStdString();
        for (const auto& name : row.absent)
            EXPECT_FALSE(shown.contains(name)) << row.one.caption.toStdString() << " shows " << name.toStdString();
    }
    // The details group only; the status words of the rows.
    StoreRig rig;
    // A second screen, for the status words of the outdated rows.
    std::unique_ptr<NativeComputersView> view(computersScreen(rig, {"rows", kOutdatedRows}, false));
    const QStringList texts = labels(*view);
    for (const char* word : {"Connected both ways", "One-way link", "Return connection unverified"})
        EXPECT_TRUE(texts.contains(word)) << word;
    // The outdated service shows its own line besides the row words.
    EXPECT_TRUE(texts.contains("Service needs an update"));
}

// Return in the field must send nothing, and the request must carry the text the field holds, with
// its surrounding spaces trimmed.
TEST(NativeComputersView, ReturnInTheFieldStartsNothingAndLinkFollowsTheText) {
    StoreRig rig;
    std::unique_ptr<NativeComputersView> view(
        computersScreen(rig, {"join", kUpEmpty, {}, ComputerLinkEntry::join}, false));
    auto* field = view->findChild<QLineEdit*>("pasted");
    auto* join = view->findChild<QAbstractButton*>("join");
    ASSERT_TRUE(field && join);
    // Nothing is pasted yet, so the join button starts disabled.
    EXPECT_FALSE(join->isEnabled());
    // Typed with spaces around, to check that the field and the flow keep them while the request
    // trims them.
    type(field, " ombrix-link://x ");
    EXPECT_EQ(field->text(), " ombrix-link://x ");
    EXPECT_EQ(view->flow().pasted(), " ombrix-link://x ");
    EXPECT_TRUE(view->flow().canJoin());
    EXPECT_TRUE(join->isEnabled());
    // Requests are counted from here, so only those caused by Return or the click are compared.
    const auto from = rig.transport->requests().size();
    press(field, Qt::Key_Return, "\r");
    test::drainEvents();
    EXPECT_EQ(rig.transport->requests().size(), from) << "Return starts nothing";
    // A redraw meanwhile (the page read again in the other language) keeps the field and what it holds.
    field->setFocus();
    AccountsPageState page = *rig.store->state();
    // Flipping the locale forces a redraw; the values carry a region, so french() has to match on
    // the language part.
    page.locale = page.french() ? QStringLiteral("en_US") : QStringLiteral("fr_FR");
    rig.store->setState(page);
    test::drainEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Found again because the redraw may replace the button, while the field must stay the same
    // object.
    join = view->findChild<QAbstractButton*>("join");
    ASSERT_TRUE(join);
    // The button's title in the new language proves a redraw took place before the field checks.
    ASSERT_EQ(join->text(), page.french() ? QStringLiteral("Relier") : QStringLiteral("Link")) << "not drawn again";
    EXPECT_EQ(view->findChild<QLineEdit*>("pasted"), field);
    EXPECT_EQ(field->text(), " ombrix-link://x ");
    EXPECT_EQ(view->flow().pasted(), " ombrix-link://x ");
    EXPECT_TRUE(view->flow().canJoin());
    EXPECT_TRUE(join->isEnabled());
    // The reply is queued before the click, so the join request finds it.
    rig.transport->answer(200, R"({"ok":false,"why":"No."})");
    join->click();
    test::drainEvents();
    ASSERT_EQ(rig.transport->requests().size(), from + 1);
    // The body carries the link with its spaces trimmed.
    EXPECT_EQ(rig.transport->last().body.value_or(QByteArray()), R"({"link":"ombrix-link://x"})");
}

// The confirmation alerts: the words in both languages, plain text, no default button, Escape cancels.
TEST(NativeComputersView, ConfirmationsAskPlainlyAndEscapeCancels) {
    // The forget row gives a name with markup tags, to show the box draws it as plain text.
    const struct {
        ComputerConfirmation confirmation;
        const char* name;
        QString title;
    } rows[] = {
        {ComputerConfirmation::forget("<b>noa</b>", "m9"), "forget", "Forget this computer?"},
        {ComputerConfirmation::daemon(), "daemon", "Start or update the service?"},
    };
    for (const auto& row : rows) {
        // Each row is drawn in both schemes and both languages, with a fresh rig each time.
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            for (const bool french : {false, true}) {
                StoreRig rig;
                auto canvas = test::paper(scheme);
                // The view goes into a shown canvas before asking, so the box opens over a visible
                // page.
                auto* view = computersScreen(rig, {"list", kUpEmpty}, french);
                canvas->layout()->addWidget(view);
                canvas->show();
                test::drainEvents();
                view->flow().ask(row.confirmation);
                QMessageBox* box = view->alert();
                ASSERT_TRUE(box);
                KitEnvironment::setScheme(box, scheme);
                EXPECT_EQ(box->textFormat(), Qt::PlainText);
                // Only the English title is compared word for word; the French box is checked by
                // its drawing.
                if (!french) {
                    EXPECT_EQ(box->text(), row.title);
                }
                // With no default button, Return cannot confirm by accident.
                for (auto* button : box->findChildren<QPushButton*>())
                    EXPECT_FALSE(button->isDefault());
                box->adjustSize();
                test::renderPng(*box, QStringLiteral("secondary/computers-confirm-%1-%2-%3")
                                          .arg(row.name, test::schemeName(scheme), french ? "fr" : "en"));
                const auto from = rig.transport->requests().size();
                // Escape must clear the pending confirmation and send no request.
                press(box, Qt::Key_Escape);
                test::drainEvents();
                EXPECT_FALSE(view->flow().confirmation());
                EXPECT_EQ(rig.transport->requests().size(), from) << "Escape confirms nothing";
            }
        }
    }
}

// A design link set on the store is what the computers screen shows on a design route, instead of
// a link read from the service.
TEST(NativeComputersView, TheSwitchShowsTheDesignLinkOnTheComputersRoute) {
    StoreRig rig;
    attach(rig, false);
    rig.store->setDesignLink(linkOf(R"({"phase":"done","both":true,"name":"atelier"})"));
    // Two answers, one for each showing of the screen.
    rig.transport->answer(200, kUpEmpty);
    rig.transport->answer(200, kUpEmpty);
    rig.store->showDesignRoute(AccountsRoute::computers());
    NativeSecondaryView secondary(*rig.store);
    secondary.setAttribute(Qt::WA_DontShowOnScreen);
    secondary.show();
    test::drainEvents();
    auto* view = qobject_cast<NativeComputersView*>(secondary.screen());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->flow().link()->phase, "done");
    EXPECT_TRUE(labels(*view).contains("Computers linked"));
    // Switching the design route replaces the screen with a fleet view.
    rig.store->showDesignRoute(AccountsRoute::fleet());
    test::drainEvents();
    EXPECT_TRUE(qobject_cast<NativeFleetView*>(secondary.screen()));
}

// Fleet sheets.

QByteArray fleetSession(const char* machine, const QString& sid, const char* state, bool here = false,
                        const char* where = nullptr, bool titled = true) {
    // Builds one session's JSON with target "machine/sid" and lastActivityAt 0. For example,
    // fleetSession("attic", "a-1", "detached") gives
    // {"machine":"attic","kind":"codex","sid":"a-1",...,"target":"attic/a-1","title":"Refactor the
    // a-1 parser"}.
    QString json = QStringLiteral(R"({"machine":"%1","kind":"codex","sid":"%2","lastActivityAt":0,"state":"%3",)"
                                  R"("target":"%1/%2")")
                       .arg(QLatin1String(machine), sid, QLatin1String(state));
    if (here)
        json += QStringLiteral(R"(,"here":true)");
    if (titled)
        json += QStringLiteral(R"(,"title":"Refactor the %1 parser")").arg(sid);
    if (where)
        json += QStringLiteral(R"(,"where":"%1")").arg(QLatin1String(where));
    // The closing brace is added last, so each optional field can be appended with a leading
    // comma.
    return (json + u'}').toUtf8();
}

// Joins raw JSON fragments into a fleet answer; `pulled` marks whether the linked computers were
// already reached.
QByteArray fleetOf(const QByteArrayList& machines, const QByteArrayList& sessions, bool pulled) {
    return "{\"machines\":[" + machines.join(',') + "],\"sessions\":[" + sessions.join(',') +
           "],\"pulled\":" + (pulled ? "true" : "false") + "}";
}

// This computer with a session of each state, an online computer with one of each state and more than six, an
// offline one.
QByteArray fullFleet(bool pulled) {
    // Desk gets three sessions, studio six titled and one untitled (seven, past the six shown
    // before Show all) and attic one. Vault, shed and barn only carry their statuses.
    QByteArrayList sessions;
    for (const char* state : {"detached", "stopped", "open"})
        sessions << fleetSession("desk", QStringLiteral("h-%1").arg(QLatin1String(state)), state, true,
                                 "/home/sample/projects/ledger");
    for (const char* state : {"open", "detached", "stopped", "running", "app", "sleeping"})
        sessions << fleetSession("studio", QStringLiteral("s-%1").arg(QLatin1String(state)), state, false,
                                 "/srv/work/atlas");
    sessions << fleetSession("studio", "s-untitled", "open", false, nullptr, false);
    sessions << fleetSession("attic", "a-1", "detached");
    return fleetOf({R"({"name":"desk","status":"online","here":true})", R"({"name":"studio","status":"online"})",
                    R"({"name":"attic","status":"offline"})", R"({"name":"vault","status":"refused"})",
                    R"({"name":"shed","status":"unreadable"})", R"({"name":"barn","status":"asleep"})"},
                   sessions, pulled);
}

// Each answer is queued with status 200 in list order; a failing case adds a 500 after them.
struct FleetCase {
    QString caption;
    QList<QByteArray> answers; // in order; none: the service never answers
    bool expand = false;
    bool failing = false;
};

// For each showing, the answers are queued in order. With fewer than two answers and no failure, a
// hang leaves the pulled answer pending, which keeps the screen checking computers.
NativeFleetView* fleetScreen(StoreRig& rig, const FleetCase& one, bool french) {
    attach(rig, french);
    rig.store->push(AccountsRoute::fleet());
    // Twice over: the flow's own showing here, and the one the sheet's rendering makes.
    for (int showing = 0; showing < 2; ++showing) {
        // With no answers the request only hangs, and the loop moves on without queuing anything
        // else.
        if (one.answers.isEmpty()) {
            rig.transport->hang();
            continue;
        }
        for (const auto& answer : one.answers)
            rig.transport->answer(200, answer);
        if (one.failing)
            rig.transport->answer(500, R"({"error":"The linked computers could not be reached."})");
        else if (one.answers.size() < 2)
            rig.transport->hang(); // the pulled answer is still on its way
    }
    auto* view = new NativeFleetView(*rig.store, {});
    view->flow().shown();
    test::drainEvents();
    // Show all runs after the first load, so it expands a studio group already drawn.
    if (one.expand)
        view->flow().showAll("studio");
    return view;
}

// "checking computers" stops at its unpulled answer, and "the error line" follows that answer with
// a 500. "no computers" gives both answers, empty.
TEST(NativeFleetView, DrawsEveryStateToSheets) {
    const QList<FleetCase> cases = {
        {"loading", {}},
        {"checking computers: the unpulled answer",
         {fleetOf({R"({"name":"desk","status":"cached","here":true})"}, {fleetSession("desk", "h-1", "detached", true)},
                  false)}},
        {"the error line under the last list",
         {fleetOf({R"({"name":"desk","status":"cached","here":true})"}, {fleetSession("desk", "h-1", "detached", true)},
                  false)},
         false,
         true},
        {"no computers", {fleetOf({}, {}, false), fleetOf({}, {}, true)}},
    };
    sheet(QStringLiteral("fleet"), cases, fleetScreen);
    sheet(QStringLiteral("fleet-collapsed"),
          QList<FleetCase>{{"every status and action case, collapsed", {fullFleet(false), fullFleet(true)}}},
          fleetScreen);
    sheet(QStringLiteral("fleet-expanded"),
          QList<FleetCase>{{"expanded after Show all", {fullFleet(false), fullFleet(true)}, true}}, fleetScreen);

    // The stop confirmation, drawn in each scheme and language.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const bool french : {false, true}) {
            StoreRig rig;
            auto canvas = test::paper(scheme);
            auto* view = fleetScreen(rig, {"stop", {fullFleet(true), fullFleet(true)}}, french);
            canvas->layout()->addWidget(view);
            canvas->show();
            test::drainEvents();
            // The first session in fullFleet is desk/h-detached.
            view->flow().askStop(view->flow().view()->sessions.at(0));
            QMessageBox* box = view->alert();
            ASSERT_TRUE(box);
            KitEnvironment::setScheme(box, scheme);
            box->adjustSize();
            test::renderPng(*box, QStringLiteral("secondary/fleet-confirm-stop-%1-%2")
                                      .arg(test::schemeName(scheme), french ? "fr" : "en"));
            // Rejecting the box must clear the pending stop.
            box->reject();
            test::drainEvents();
            EXPECT_FALSE(view->flow().stop());
        }
    }
}

// Built expanded, so every studio session has its own widget, each named "session:" plus its
// target.
TEST(NativeFleetView, RowsOfferTheirActionsOnlyWhileTheirComputerIsOnline) {
    StoreRig rig;
    std::unique_ptr<NativeFleetView> view(fleetScreen(rig, {"all", {fullFleet(true), fullFleet(true)}, true}, false));
    const struct {
        const char* target;
        const char* primary; // the button's title, or nothing
        bool menu;
    } rows[] = {
        {"desk/h-detached", "Reopen", true},
        {"desk/h-stopped", "Resume", false},
        {"desk/h-open", nullptr, false},
        {"studio/s-open", "Open here", true},
        {"studio/s-detached", "Open here", true},
        {"studio/s-running", nullptr, false},
        {"studio/s-app", nullptr, false},
        {"studio/s-sleeping", nullptr, false},
        {"attic/a-1", nullptr, false},
    };
    // Only sessions on an online computer get actions; the ones marked nullptr and false get
    // neither a primary button nor a menu.
    for (const auto& row : rows) {
        auto* session = view->findChild<QWidget*>(QStringLiteral("session:") + row.target);
        ASSERT_TRUE(session) << row.target;
        auto* primary = session->findChild<QAbstractButton*>("primary");
        // A missing primary button compares as an empty string, so an absent title and an absent
        // button match.
        EXPECT_EQ(primary ? primary->text() : QString(), row.primary ? QString(row.primary) : QString()) << row.target;
        EXPECT_EQ(session->findChild<QAbstractButton*>("menu") != nullptr, row.menu) << row.target;
    }
    EXPECT_TRUE(labels(*view).contains("This computer"));
    auto* untitled = view->findChild<QWidget*>("session:studio/s-untitled");
    ASSERT_TRUE(untitled);
    // The session built without a title shows its sid in its place.
    EXPECT_TRUE(labels(*untitled).contains("s-untitled")) << "the sid stands in for a missing title";
}

// Every text of the fleet screen is drawn whole, in English and in French, on a wide and a narrow popover: each label
// is as tall as its text needs at its width (a title longer than two lines ends its second line with an ellipsis)
// and each button as large as its title.
TEST(NativeFleetView, EveryTextFitsItsPlace) {
    // Long enough to need more than two lines at both widths, so the title must be cut with an
    // ellipsis.
    const QByteArray longTitle = "Chase the flaky upload test that fails only on the nightly build when the cache is "
                                 "cold and the disk is nearly full";
    const QByteArrayList sessions{
        R"({"machine":"desk","here":true,"kind":"claude","sid":"h-1","lastActivityAt":0,"state":"detached",)"
        R"("target":"desk/h-1","title":")" +
            longTitle + R"(","where":"/home/sample/projects/ledger"})",
        R"({"machine":"studio","kind":"codex","sid":"s-1","lastActivityAt":0,"state":"stopped",)"
        R"("target":"studio/s-1","title":"Port the parser","where":"/srv/work/atlas"})",
        R"({"machine":"studio","kind":"codex","sid":"s-2","lastActivityAt":0,"state":"detached",)"
        R"("target":"studio/s-2","title":"Rename the settings keys of the importer, then its tests"})",
    };
    const QByteArray fleet = fleetOf(
        {R"({"name":"desk","status":"online","here":true})", R"({"name":"studio","status":"online"})"}, sessions, true);
    for (const bool french : {false, true}) {
        // A wide and a narrow popover width, in pixels.
        for (const int width : {388, 300}) {
            SCOPED_TRACE((french ? "fr " : "en ") + std::to_string(width));
            StoreRig rig;
            auto* view = fleetScreen(rig, {"fit", {fleet, fleet}}, french);
            auto host = test::paper(ColorScheme::light, width);
            host->layout()->addWidget(view);
            // The host is resized to the height its width needs, so any label drawn shorter than
            // its text comes from the layout and not from a short window.
            host->resize(host->width(), host->heightForWidth(host->width()));
            host->show();
            test::drainEvents();
            int checked = 0;
            for (auto* label : view->findChildren<QLabel*>()) {
                if (!label->isVisibleTo(view) || label->text().isEmpty())
                    continue;
                // Wrapping labels report their height for their current width; the others use
                // their size hint.
                const int needed =
                    label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
                EXPECT_LE(needed, label->height()) << label->text().toStdString();
                ++checked;
            }
            // At least nine labels must be measured, so a screen that draws almost nothing cannot
            // pass.
            EXPECT_GE(checked, 9);
            for (auto* button : view->findChildren<QAbstractButton*>()) {
                if (!button->isVisibleTo(view))
                    continue;
                EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
                EXPECT_LE(button->sizeHint().height(), button->height()) << button->text().toStdString();
            }
            auto* title = view->findChild<QWidget*>("session:desk/h-1")->findChild<QLabel*>("title");
            ASSERT_TRUE(title);
            // The title is clipped to exactly two line spacings, rounded up; for example, a line
            // spacing of 16.5 gives 33 pixels.
            EXPECT_EQ(title->height(), int(std::ceil(QFontMetricsF(title->font()).lineSpacing() * 2)))
                << "the long title takes its two lines, no more";
            test::renderPng(*host, QStringLiteral("secondary/fleet-fit-%1-%2").arg(french ? "fr" : "en").arg(width));
        }
    }
}

// Studio's seven sessions exceed the six shown, so the button names all seven, and the expanded
// group must survive a refresh.
TEST(NativeFleetView, ShowAllNamesTheCountAndStaysExpandedAfterRefresh) {
    StoreRig rig;
    std::unique_ptr<NativeFleetView> view(fleetScreen(rig, {"all", {fullFleet(true), fullFleet(true)}}, false));
    auto* studio = view->findChild<QWidget*>("machine:studio");
    ASSERT_TRUE(studio);
    auto* more = studio->findChild<QAbstractButton*>("showAll");
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), "Show all 7 sessions");
    more->click();
    test::drainEvents();
    // The refresh's reply is queued before its click.
    rig.transport->answer(200, fullFleet(true));
    view->findChild<QAbstractButton*>("refresh")->click();
    test::drainEvents();
    studio = view->findChild<QWidget*>("machine:studio");
    // After the refresh the group stays expanded: no Show all button and all seven session
    // widgets.
    EXPECT_FALSE(studio->findChild<QAbstractButton*>("showAll"));
    EXPECT_EQ(studio->findChildren<QWidget*>(QRegularExpression("^session:")).size(), 7);
    auto* attic = view->findChild<QWidget*>("machine:attic");
    // The offline computer shows its status word.
    EXPECT_TRUE(labels(*attic).contains("Offline"));
}

// The secondary view is given a factory for resume requests, so bringing a session yields a
// request recorded on the store.
TEST(NativeFleetView, BringOpensTheResumePanelRequestForTheSessionsComputer) {
    StoreRig rig;
    attach(rig, false);
    rig.store->push(AccountsRoute::fleet());
    rig.transport->answer(200, fullFleet(true));
    rig.transport->answer(200, fullFleet(true));
    NativeSecondaryView secondary(
        *rig.store, [](const QString& kind, const QString& sid, const QString& title, const QString& from) {
            return std::make_shared<NativeResumeRequest>(kind, sid, title, from);
        });
    secondary.setAttribute(Qt::WA_DontShowOnScreen);
    secondary.show();
    test::drainEvents();
    auto* view = qobject_cast<NativeFleetView*>(secondary.screen());
    ASSERT_TRUE(view);
    // In fullFleet's order, index 3 is the first studio session, s-open, as the expected id
    // confirms.
    view->flow().bring(view->flow().view()->sessions.at(3));
    ASSERT_TRUE(rig.store->resume());
    EXPECT_EQ(rig.store->resume()->from, QStringLiteral("studio"));
    EXPECT_EQ(rig.store->resume()->id(), "codex:s-open:studio");
}

// Presses the button of `screen` named `name`, as the user would.
void pressButton(QWidget& screen, const QString& name) {
    // Asserts the button exists, is visible and is enabled before clicking. An ASSERT failure here
    // returns only from this helper, which is why the caller checks HasFatalFailure.
    auto* button = screen.findChild<QAbstractButton*>(name);
    ASSERT_TRUE(button && button->isVisibleTo(&screen) && button->isEnabled()) << name.toStdString();
    button->click();
    test::drainEvents();
}

// What the user chose or typed on a screen (a step of the link's entry screens, a link typed, a kind picked for a
// sign-in, a question asked) is theirs: the screen keeps it however the popover closed and whichever way it comes
// back, its entry chosen again in the tower menu or the program launched again, where a screen built afresh would
// lose it. A screen where the user did nothing starts afresh, to show what the engine answers now; so does one whose
// link typed was made and closed ("Done", "Back to computers") or left with the linking.
TEST(NativeSecondaryView, WhatTheUserChoseOrTypedStaysWhenTheScreenIsShownAgain) {
    // The link typed in every row that types one.
    const QString typed = QStringLiteral("ombrix-link://sample-pair");
    const QByteArray listed =
        R"({"daemon":{"up":true},"computers":[{"name":"atelier","machineId":"m1","reaches":true}]})";
    // A link typed and sent, which the service makes at once, then closed by the button of its outcome.
    const auto linkMade = [&](QWidget& screen) {
        pressButton(screen, "linkAComputer");
        pressButton(screen, "alreadyHaveLink");
        type(screen.findChild<QLineEdit*>("pasted"), typed);
        pressButton(screen, "join");
        pressButton(screen, "finish");
    };
    // Rows without `check` expect a fresh screen; rows with one expect the same screen, still
    // showing what `check` looks for.
    const struct {
        const char* name;
        AccountsRoute route;
        std::function<void(QWidget&)> act;   // none: the user only looked
        std::function<void(QWidget&)> check; // what the screen shows again; none: it is built afresh
        // Queued between the first showing's answer and the two for showing again, matching the
        // order the screen asks.
        QList<QByteArray> answers{};         // the service's answers to what the user did
    } rows[] = {
        {"computers, looked at", AccountsRoute::computers(), {}, {}},
        {"computers, a link typed, then Back and Back to computers",
         AccountsRoute::computers(),
         [&](QWidget& screen) {
             pressButton(screen, "linkAComputer");
             pressButton(screen, "alreadyHaveLink");
             type(screen.findChild<QLineEdit*>("pasted"), typed);
             pressButton(screen, "back");
             pressButton(screen, "backToComputers");
         },
         {}},
        {"computers, a link typed and made, then Done",
         AccountsRoute::computers(),
         linkMade,
         {},
         {R"({"ok":true,"ticket":"t1","state":{"phase":"done","both":true,"name":"loft"}})", listed}},
        {"computers, a link typed and made one way, then Back to computers",
         AccountsRoute::computers(),
         linkMade,
         {},
         {R"({"ok":true,"ticket":"t1","state":{"phase":"done","both":false,"name":"loft"}})", listed}},
        {"computers, Link a computer", AccountsRoute::computers(),
         [](QWidget& screen) { pressButton(screen, "linkAComputer"); },
         [](QWidget& screen) { EXPECT_TRUE(test::buttons(screen).contains("alreadyHaveLink")); }},
        {"computers, I already have a link, a link typed", AccountsRoute::computers(),
         [&](QWidget& screen) {
             pressButton(screen, "linkAComputer");
             pressButton(screen, "alreadyHaveLink");
             auto* field = screen.findChild<QLineEdit*>("pasted");
             ASSERT_TRUE(field);
             type(field, typed);
         },
         [&](QWidget& screen) {
             auto* field = screen.findChild<QLineEdit*>("pasted");
             ASSERT_TRUE(field && field->isVisibleTo(&screen));
             EXPECT_EQ(field->text(), typed);
             EXPECT_TRUE(test::buttons(screen).contains("join"));
         }},
        {"computers, a forget asked", AccountsRoute::computers(),
         [](QWidget& screen) {
             auto& flow = static_cast<NativeComputersView&>(screen).flow();
             flow.ask(ComputerConfirmation::forget("atelier", "m1"));
         },
         [](QWidget& screen) { EXPECT_TRUE(static_cast<NativeComputersView&>(screen).flow().confirmation()); }},
        {"sign-in, looked at", AccountsRoute::add(), {}, {}},
        {"sign-in, a kind picked", AccountsRoute::add(), [](QWidget& screen) { pressButton(screen, "kind:codex"); },
         [](QWidget& screen) {
             EXPECT_EQ(static_cast<NativeLoginView&>(screen).flow().selected(), QStringLiteral("codex"));
             EXPECT_FALSE(screen.findChild<QAbstractButton*>("kind:claude")) << "back on the kind list";
         }},
    };
    // Each row is shown again both by choosing its entry again and by a relaunch.
    for (const bool launch : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(launch ? "shown again by a launch" : "its entry chosen again");
            StoreRig rig;
            attach(rig, false);
            // The order is: one answer for the first showing, then the row's answers to its
            // actions, then two for showing again.
            rig.transport->answer(200, listed);
            for (const QByteArray& answer : row.answers)
                rig.transport->answer(200, answer);
            for (int showing = 0; showing < 2; ++showing)
                rig.transport->answer(200, listed);
            // The route is opened before the secondary view exists, so the view builds that screen
            // at its first showing.
            rig.store->open(row.route);
            QWidget window;
            window.setAttribute(Qt::WA_DontShowOnScreen);
            // Parented to the window, so it is destroyed with the window at the end of the row.
            auto* secondary = new NativeSecondaryView(*rig.store, &window);
            window.show();
            test::drainEvents();
            // A QPointer becomes null if the first screen is deleted, which tells a kept screen
            // from a rebuilt one.
            const QPointer<NativePage> first = secondary->screen();
            ASSERT_TRUE(first);
            if (row.act)
                row.act(*first);
            // An ASSERT failing inside `act` only leaves the lambda, so the whole test stops here.
            if (testing::Test::HasFatalFailure())
                return;

            // Hiding the window stands for the popover closing.
            window.hide();
            if (launch)
                rig.store->reopen();
            else
                rig.store->open(row.route);
            window.show();
            test::drainEvents();
            // Flushes deferred deletes so a discarded screen is really gone and `first` reads
            // null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!row.check) {
                EXPECT_FALSE(first) << "a screen that holds nothing of the user's shows what it loaded before";
                if (auto* computers = qobject_cast<NativeComputersView*>(secondary->screen())) {
                    // A rebuilt computers screen starts on its list, not on a link entry step.
                    EXPECT_EQ(computers->flow().entry(), ComputerLinkEntry::list);
                }
                continue;
            }
            // The same screen must come back, not a new one built in its place.
            ASSERT_EQ(secondary->screen(), first.data()) << "built afresh: what the user chose or typed is gone";
            row.check(*first);
        }
    }
}

// A question about a row (forget a computer, stop a session) stays up while the popover is closed, and comes back
// with it. Shown again, the screen asks the engine again; a row gone meanwhile (the computer forgotten from another
// one, the session ended) takes its question along: the box closes and nothing is sent, where its Confirm would
// forget another computer that has its name, or stop nothing. A row still there keeps its question.
TEST(NativeSecondaryView, AQuestionWhoseRowIsGoneClosesWhenTheScreenIsShownAgain) {
    // Both answers list a computer named atelier, but with different machine ids, so a forget
    // question asked by m1 must not carry over to m7.
    const QByteArray atelier =
        R"({"daemon":{"up":true},"computers":[{"name":"atelier","machineId":"m1","reaches":true}]})";
    const QByteArray relinked =
        R"({"daemon":{"up":true},"computers":[{"name":"atelier","machineId":"m7","reaches":true}]})";
    const QByteArray session =
        fleetOf({R"({"name":"studio","status":"online"})"}, {fleetSession("studio", "s-detached", "detached")}, true);
    // The same computer, online, now with no sessions.
    const QByteArray ended = fleetOf({R"({"name":"studio","status":"online"})"}, {}, true);
    const struct {
        const char* name;
        AccountsRoute route;
        QList<QByteArray> before; // the screen's answers at its first showing
        QList<QByteArray> after;  // and at the next
        bool gone;
    } rows[] = {
        {"forget, the computer gone", AccountsRoute::computers(), {atelier}, {kUpEmpty}, true},
        {"forget, another computer linked under its name", AccountsRoute::computers(), {atelier}, {relinked}, true},
        {"forget, the computer still there", AccountsRoute::computers(), {atelier}, {atelier}, false},
        {"stop, the session ended", AccountsRoute::fleet(), {session, session}, {ended, ended}, true},
        {"stop, the session still there", AccountsRoute::fleet(), {session, session}, {session, session}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StoreRig rig;
        attach(rig, false);
        // The route is opened first, and the first showing's answers queued before the view is
        // built.
        rig.store->open(row.route);
        for (const QByteArray& answer : row.before)
            rig.transport->answer(200, answer);
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        auto* secondary = new NativeSecondaryView(*rig.store, &window);
        window.show();
        test::drainEvents();
        auto* computers = qobject_cast<NativeComputersView*>(secondary->screen());
        auto* fleet = qobject_cast<NativeFleetView*>(secondary->screen());
        ASSERT_TRUE(computers || fleet);
        if (computers) {
            ASSERT_TRUE(computers->flow().view() && !computers->flow().view()->computers.isEmpty());
            const AccountsComputerView& shown = computers->flow().view()->computers.first();
            // The question is asked about the first row shown, by both its name and its machine
            // id.
            computers->flow().ask(ComputerConfirmation::forget(shown.name, shown.machineId));
        } else {
            ASSERT_TRUE(fleet->flow().view() && !fleet->flow().view()->sessions.isEmpty());
            fleet->flow().askStop(fleet->flow().view()->sessions.first());
        }
        // A QPointer, because the box may be deleted once its row is gone.
        const QPointer<QMessageBox> box = computers ? computers->alert() : fleet->alert();
        ASSERT_TRUE(box && box->isVisible());

        // Answers for showing again are queued while hidden, and requests are counted from just
        // before the reopen.
        window.hide();
        for (const QByteArray& answer : row.after)
            rig.transport->answer(200, answer);
        const auto from = rig.transport->requests().size();
        rig.store->reopen();
        window.show();
        test::drainEvents();
        // The screen holding the question must be kept across the reopen.
        ASSERT_EQ(secondary->screen(), computers ? static_cast<NativePage*>(computers) : fleet)
            << "the screen that holds the question was built again";
        // Only the reload's requests may follow the reopen, one per queued answer; no answer to
        // the question is sent.
        EXPECT_EQ(rig.paths().mid(from).size(), row.after.size()) << "the screen shown again asked nothing";
        // The question survives only while its row is still there.
        const bool asked = computers ? computers->flow().confirmation().has_value() : fleet->flow().stop().has_value();
        EXPECT_EQ(asked, !row.gone);
        EXPECT_EQ(box && box->isVisible(), !row.gone);
        if (!row.gone)
            continue;
        // Events are drained again so a send triggered late by the closing box would still be
        // counted.
        test::drainEvents();
        EXPECT_EQ(rig.paths().mid(from).size(), row.after.size()) << "the closed question sent its answer";
    }
}

} // namespace
} // namespace ombrix

namespace ombrix {
namespace {

// Text from the engine must show literally: plain text in the label, escaped in the tooltip, which
// Qt may read as rich text, and unescaped in the accessible description.
TEST(NativeComputersView, EngineTextIsNeverReadAsMarkup) {
    StoreRig rig;
    std::unique_ptr<NativeComputersView> view(computersScreen(
        rig,
        {"markup",
         QByteArray(R"({"daemon":{"up":true},"computers":[{"name":"<b>noa</b>","machineId":"m1","reaches":true}]})")},
        false));
    auto* row = view->findChild<QWidget*>("computer:m1");
    ASSERT_TRUE(row);
    auto* name = row->findChild<QLabel*>("name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), "<b>noa</b>");
    auto* menu = row->findChild<QAbstractButton*>("menu");
    ASSERT_TRUE(menu);
    // The escaped entities in the tooltip make its markup-like name show as written.
    EXPECT_TRUE(menu->toolTip().contains("Actions for &lt;b&gt;noa&lt;/b&gt;"));
    // Assistive technologies get the raw text, since a description is not parsed as markup.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(menu)->text(QAccessible::Description), "Actions for <b>noa</b>")
        << "told to assistive technologies as it is";
}

} // namespace
} // namespace ombrix
