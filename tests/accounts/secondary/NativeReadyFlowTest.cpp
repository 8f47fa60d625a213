/*
 * Tests the native ready screen, which lists what this computer is missing. Its wording, symbols
 * and buttons are checked per need word in English and French. The list loads at once and then
 * every minute, and an offline line shows while no engine is attached. An accepted install is
 * watched every 2.5 seconds until its need leaves the list or ten minutes pass. Buttons either
 * route to the sign-in or computers screens or send an install request.
 */
#include "accounts/secondary/NativeReadyFlow.h"

#include "accounts/service/AccountsStoreRig.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::StoreRig;

// The list itself and the install request sent for a need.
const QString kReady = QStringLiteral("/api/accounts/ready");
const QString kInstall = QStringLiteral("/api/accounts/ready/install");

// Builds a need from its word and an optional account kind, as the rows below use.
AccountsReadyNeed need(QString word, std::optional<QString> kind = std::nullopt) {
    AccountsReadyNeed out;
    out.need = std::move(word);
    out.kind = std::move(kind);
    return out;
}

// Pushes the ready route and builds the flow without beginning it, so each test decides when the
// first load goes out.
struct ReadyRig {
    StoreRig rig;
    std::unique_ptr<NativeReadyFlow> flow;

    explicit ReadyRig(const std::function<void(AccountsPageState&)>& edit = {}) {
        rig.attachWith(test::fixturePage(edit));
        rig.store->push(AccountsRoute::ready());
        flow = std::make_unique<NativeReadyFlow>(*rig.store);
    }
    qsizetype mark() const { return rig.transport->requests().size(); }
    QList<QString> pathsSince(qsizetype from) const { return rig.paths().mid(from); }
    void pass(std::chrono::milliseconds by) {
        rig.clock->advance(by);
        test::drainEvents();
    }
};

// Each row pins a need word to its symbol, line and button title in both languages. Words match
// exactly, so capitalised Git is unknown and gets the neutral symbol, a fixed line and no button.
// hasButton is true exactly for the rows with a button title.
TEST(NativeReadyFlow, WordsEveryNeedAndLeavesUnknownWordsNeutral) {
    const struct {
        AccountsReadyNeed need;
        const char* symbol;
        QString english;
        QString englishButton;
        QString french;
        QString frenchButton;
    } rows[] = {
        {need("daemon"), "network", "Ombrix service is stopped.", "Enable service", "Le service Ombrix est arrêté.",
         "Activer le service"},
        {need("git"), "hammer", "Developer tools are missing.", "Install developer tools",
         "Les outils de développement ne sont pas installés.", "Installer les outils de développement"},
        {need("cli"), "terminal", "Claude is not installed.", "Install Claude", "Claude n'est pas installé.",
         "Installer Claude"},
        {need("account", "codex"), "person.crop.circle", "Codex is not signed in.", "Sign in to Codex",
         "Codex n'est pas connecté.", "Connecter Codex"},
        {need("account"), "person.crop.circle", "No signed-in account.", "Sign in to an account",
         "Aucun compte connecté.", "Connecter un compte"},
        {need("link"), "desktopcomputer", "No other computer is linked.", "Link a computer",
         "Aucun autre ordinateur relié.", "Relier un ordinateur"},
        {need("Git"), "questionmark.circle", "Setup unavailable", "", "Configuration indisponible", ""},
    };
    ReadyRig r;
    for (const bool french : {false, true}) {
        // The same flow is reused, so its text must follow the locale of whatever state the store
        // holds now.
        r.rig.store->setState(test::fixturePage([&](AccountsPageState& page) { page.locale = french ? "fr" : "en"; }));
        for (const auto& row : rows) {
            EXPECT_EQ(NativeReadyFlow::symbol(row.need), row.symbol) << row.english.toStdString();
            EXPECT_EQ(r.flow->line(row.need), french ? row.french : row.english);
            EXPECT_EQ(r.flow->actionTitle(row.need), french ? row.frenchButton : row.englishButton);
            EXPECT_EQ(NativeReadyFlow::hasButton(row.need), !row.englishButton.isEmpty());
        }
        EXPECT_EQ(r.flow->readyText(), french ? "Cet ordinateur est prêt" : "This computer is ready");
    }
}

// begin loads at once; a 500 leaves no view but an error line. The next load comes 60000ms later:
// none at 59999ms, one after 1ms more. Its success fills the view but keeps the error line. Once
// the flow is destroyed, ten minutes pass with no further request.
TEST(NativeReadyFlow, LoadsAtOnceThenEveryMinuteAndKeepsAnErrorLine) {
    ReadyRig r;
    r.rig.transport->answer(500, QByteArray(R"({"error":"down"})"));
    const auto from = r.mark();
    r.flow->begin();
    test::drainEvents();
    EXPECT_EQ(r.pathsSince(from), QList<QString>{kReady});
    EXPECT_FALSE(r.flow->view());
    ASSERT_TRUE(r.flow->error());
    const QString failure = *r.flow->error();

    r.rig.transport->answer(200, QByteArray(R"({"missing":[{"need":"git"}]})"));
    r.pass(59'999ms);
    EXPECT_EQ(r.pathsSince(from).size(), 1);
    r.pass(1ms);
    EXPECT_EQ(r.pathsSince(from).size(), 2);
    ASSERT_TRUE(r.flow->view());
    EXPECT_EQ(r.flow->view()->missing.size(), 1);
    EXPECT_EQ(r.flow->error(), failure) << "a success leaves the error line";

    r.flow.reset();
    r.pass(10min);
    EXPECT_EQ(r.pathsSince(from).size(), 2) << "no timer outlives the screen";
}

// With no engine to ask the screen says so instead of waiting; the first page of an engine that is back loads the
// list at once, and the line goes.
TEST(NativeReadyFlow, WithNoEngineItSaysSoAndLoadsOnceTheEngineIsBack) {
    for (const bool french : {false, true}) {
        ReadyRig r([&](AccountsPageState& page) { page.locale = french ? "fr" : "en"; });
        // Detaching leaves no engine to ask, so begin sends nothing and shows the offline line,
        // signalling one change.
        r.rig.store->detach();
        int changes = 0;
        QObject::connect(r.flow.get(), &NativeReadyFlow::changed, [&] { ++changes; });
        const auto from = r.mark();
        r.flow->begin();
        test::drainEvents();
        EXPECT_EQ(r.flow->offline(), french ? QStringLiteral("Le moteur ne répond pas.")
                                            : QStringLiteral("The accounts service is not responding."));
        EXPECT_EQ(changes, 1);
        EXPECT_FALSE(r.flow->view());
        EXPECT_TRUE(r.pathsSince(from).isEmpty());

        r.rig.transport->answer(200, test::json(test::fixturePage([&](AccountsPageState& page) {
                                    page.locale = french ? "fr" : "en";
                                    // Bumps the page's at value so the attached engine's page is
                                    // not the same as the one the store already holds.
                                    page.view.at += 1;
                                })));
        r.rig.transport->answer(200, QByteArray(R"({"missing":[{"need":"git"}]})"));
        r.rig.store->attach(r.rig.client());
        // Real waiting, up to 5s, until the list that the reattached engine's page triggered has
        // loaded.
        ASSERT_TRUE(test::spinUntil([&] { return r.flow->view().has_value(); }, 5s));
        EXPECT_FALSE(r.flow->offline());
        EXPECT_EQ(r.pathsSince(from).last(), kReady);
    }
}

// Configuring cli marks it waiting before any reply arrives. The install body names what to
// install and the first listed terminal, and the reply's notice is shown. Polls every 2500ms keep
// waiting while cli is listed and stop once it is gone, leaving three requests.
TEST(NativeReadyFlow, AnAcceptedInstallIsWatchedUntilItsNeedIsGone) {
    ReadyRig r;
    r.rig.transport->answer(200, QByteArray(R"({"missing":[{"need":"cli"},{"need":"link"}]})"));
    r.flow->begin();
    test::drainEvents();
    EXPECT_FALSE(r.flow->holdsWork());
    r.rig.transport->answer(200, QByteArray(R"({"ok":true,"notice":"Installing"})"));
    const auto from = r.mark();
    r.flow->configure(need("cli"));
    EXPECT_EQ(r.flow->waiting(), QStringLiteral("cli")) << "at once";
    EXPECT_TRUE(r.flow->holdsWork());
    test::drainEvents();
    const auto sent = QJsonDocument::fromJson(*r.rig.transport->requests().at(from).body).object();
    EXPECT_EQ(sent.value("what").toString(), "claude");
    EXPECT_EQ(sent.value("terminal").toString(), "org.example.Terminal");
    EXPECT_EQ(r.rig.store->notice()->text, "Installing");

    r.rig.transport->answer(200, QByteArray(R"({"missing":[{"need":"cli"},{"need":"link"}]})"));
    r.pass(2500ms);
    EXPECT_EQ(r.flow->waiting(), QStringLiteral("cli"));
    r.rig.transport->answer(200, QByteArray(R"({"missing":[{"need":"link"}]})"));
    r.pass(2500ms);
    EXPECT_FALSE(r.flow->waiting());
    EXPECT_FALSE(r.flow->holdsWork());
    EXPECT_EQ(r.pathsSince(from), (QList<QString>{kInstall, kReady, kReady}));
    r.pass(20s);
    EXPECT_EQ(r.pathsSince(from).size(), 3) << "the watch ended";
}

// 239 polls at 2500ms reach 597.5s and still wait. The 240th lands at 600s, ten minutes, and ends
// the watch even though git is still missing.
TEST(NativeReadyFlow, TheWatchGivesUpAfterTenMinutes) {
    ReadyRig r;
    r.rig.transport->answer(200, QByteArray(R"({"missing":[{"need":"git"}]})"));
    r.flow->begin();
    test::drainEvents();
    r.rig.transport->answer(200, QByteArray(R"({"ok":true,"notice":"Started"})"));
    r.flow->configure(need("git"));
    test::drainEvents();
    for (int step = 0; step < 239; ++step) {
        r.rig.transport->answer(200, QByteArray(R"({"missing":[{"need":"git"}]})"));
        r.pass(2500ms);
    }
    EXPECT_EQ(r.flow->waiting(), QStringLiteral("git"));
    r.rig.transport->answer(200, QByteArray(R"({"missing":[{"need":"git"}]})"));
    r.pass(2500ms);
    EXPECT_FALSE(r.flow->waiting());
}

// A refused or failed install stops waiting and shows an error notice. With no terminals on the
// page, the body carries what but no terminal key. Without a client nothing is sent, so that row
// checks only that waiting stopped.
TEST(NativeReadyFlow, AnInstallNotTakenRefusedOrFailedStopsWaiting) {
    const struct {
        const char* name;
        std::function<void(ReadyRig&)> setUp;
        bool errorNotice;
    } rows[] = {
        {"refused", [](ReadyRig& r) { r.rig.transport->answer(200, R"({"ok":false,"notice":"No window"})"); }, true},
        {"failed", [](ReadyRig& r) { r.rig.transport->answer(500, R"({"error":"x"})"); }, true},
        {"no client", [](ReadyRig& r) { r.rig.store->detach(); }, false},
    };
    for (const auto& row : rows) {
        // Clearing the terminal list is what makes the install body leave out the terminal key.
        ReadyRig r([](AccountsPageState& page) { page.terminals.reset(); });
        r.rig.transport->answer(200, QByteArray(R"({"missing":[{"need":"git"}]})"));
        r.flow->begin();
        test::drainEvents();
        row.setUp(r);
        const auto from = r.mark();
        r.flow->configure(need("git"));
        test::drainEvents();
        EXPECT_FALSE(r.flow->waiting()) << row.name;
        if (row.errorNotice) {
            ASSERT_TRUE(r.rig.store->notice()) << row.name;
            EXPECT_TRUE(r.rig.store->notice()->error) << row.name;
            const auto sent = QJsonDocument::fromJson(*r.rig.transport->requests().at(from).body).object();
            EXPECT_EQ(sent.value("what").toString(), "git");
            EXPECT_FALSE(sent.contains("terminal")) << "no terminal listed: the key is left out";
        }
    }
}

// An account need with a kind presets that kind, clears the preset account name and routes to add.
// Without a kind, the preset kind is cleared. The daemon and link needs route to computers, with
// ready pushed each time so the change is seen.
TEST(NativeReadyFlow, ButtonsRouteOrPresetTheSignIn) {
    ReadyRig r;
    r.rig.store->setLoginKind(QStringLiteral("claude"));
    r.rig.store->setLoginAccountName(QStringLiteral("claude-1"));
    r.flow->configure(need("account", "codex"));
    EXPECT_EQ(r.rig.store->loginKind(), QStringLiteral("codex"));
    EXPECT_TRUE(r.rig.store->loginAccountName().isEmpty());
    EXPECT_EQ(r.rig.store->route(), AccountsRoute::add());
    r.flow->configure(need("account"));
    EXPECT_FALSE(r.rig.store->loginKind());
    for (const char* word : {"daemon", "link"}) {
        r.rig.store->push(AccountsRoute::ready());
        r.flow->configure(need(word));
        EXPECT_EQ(r.rig.store->route(), AccountsRoute::computers()) << word;
    }
}

} // namespace
} // namespace ombrix
