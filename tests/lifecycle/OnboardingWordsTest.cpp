/*
 * Checks the text and button choices that the onboarding screens read off an onboarding model, in
 * English and French. Each test builds an OnboardingRig, loads a fixture page into its store
 * (accounts, command state, locale, hidden emails), and makes a model at a given step with an
 * optional service frame and daemon state. It then takes a reading (OnboardingReadyReading or
 * OnboardingTryReading) or calls OnboardingWords through the model's say. The page's locale alone
 * decides the language.
 */
#include "lifecycle/OnboardingWords.h"

#include "lifecycle/OnboardingRig.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using Step = OnboardingModel::Step;
using Daemon = OnboardingModel::Daemon;
using Owner = OnboardingReadyReading::ReturnOwner;
using test::OnboardingRig;

// A service frame passed wherever a case needs the service running; with it, "service on" hands
// Return to the command row.
const ServiceFrame kServiceUp{true, true, std::nullopt, false};

// The fixture page with only the named accounts, by kind, and the given command state.
void onlyAccounts(AccountsPageState& page, const QList<std::pair<QString, QString>>& accounts) {
    // value(0) gives a default AccountView when the fixture has no rows, so the template always
    // exists; otherwise each new row inherits the fixture's other fields.
    const AccountView model = page.view.rows.value(0);
    page.view.rows.clear();
    page.view.offerByKind.reset(); // the service's own order of the fixture's accounts
    int n = 0;
    for (const auto& [kind, name] : accounts) {
        AccountView row = model;
        // Ids run "a1", "a2", … in list order, so every row is distinct even when kinds and names
        // repeat.
        row.id = QStringLiteral("a%1").arg(++n);
        row.kind = kind;
        row.name = name;
        // Cleared so that no new row points at accounts of the template that were just removed.
        row.twins.clear();
        page.view.rows.append(row);
    }
}

// The first non-empty line is kept, measured in user-perceived characters, not UTF-16 units. Past
// 80 it becomes 79 characters plus "…": 100 'a' gives 79 'a' and the ellipsis, 81 flags give 79
// flags and the ellipsis, and 90 "e" with an accent give 79 of them and the ellipsis.
TEST(OnboardingReadyReading, ShortensToTheFirstLineOfEightyCharacters) {
    const QString flag = QStringLiteral("🇫🇷");   // one character, four UTF-16 units
    const QString e = QStringLiteral("e\u0301"); // one character, two units
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"", ""},
        {"\n\n", ""},
        {"one\ntwo", "one"},
        {"\n\nsecond line\nthird", "second line"},
        {QString(80, 'a'), QString(80, 'a')},
        {QString(100, 'a') + "\nnext", QString(79, 'a') + "…"},
        {flag.repeated(80), flag.repeated(80)},
        {flag.repeated(81), flag.repeated(79) + "…"},
        {e.repeated(90), e.repeated(79) + "…"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OnboardingReadyReading::shortLine(c.text), c.expected) << c.text.toStdString();
        // Holds for every case: a shortened result never exceeds its input by more than the single
        // ellipsis unit, and an empty input stays empty.
        EXPECT_LE(OnboardingReadyReading::shortLine(c.text).size(), c.text.size() + 1);
    }
}

// Accounts are grouped by kind behind a capitalised label, with at most two names per kind and
// "+N" for the rest. Four Claude accounts give "A, B +2". French puts a space before each colon.
TEST(OnboardingReadyReading, SummarisesTheAccountsByKind) {
    const struct {
        QList<std::pair<QString, QString>> accounts;
        QString english;
        QString french;
    } cases[] = {
        {{{"claude", "A"}, {"claude", "B"}, {"claude", "C"}}, "Claude: A, B +1", "Claude : A, B +1"},
        {{{"claude", "Alpha"}, {"codex", "Gamma"}, {"claude", "Beta"}},
         "Claude: Alpha, Beta · Codex: Gamma",
         "Claude : Alpha, Beta · Codex : Gamma"},
        {{{"claude", "A"}, {"claude", "B"}, {"claude", "C"}, {"claude", "D"}}, "Claude: A, B +2", "Claude : A, B +2"},
        {{{"gemini", "Lab"}}, "Gemini: Lab", "Gemini : Lab"},
    };
    for (const auto& c : cases) {
        for (const bool french : {false, true}) {
            // A fresh rig per case and language, so no store state or model carries over between
            // runs.
            OnboardingRig rig;
            rig.rig.store->setState(test::fixturePage([&](AccountsPageState& page) {
                onlyAccounts(page, c.accounts);
                page.locale = french ? "fr-FR" : "en-GB";
            }));
            auto model = rig.make(Step::ready);
            EXPECT_EQ(OnboardingReadyReading(*model).accounts.why, french ? c.french : c.english);
        }
    }
}

// Return belongs to at most one control: one of the four rows, or the prominent Continue. It
// belongs to none while something is under way (the service starting, the command installing).
TEST(OnboardingReadyReading, GivesReturnToOneButtonAtATime) {
    struct Case {
        const char* name;
        bool accounts;
        std::optional<ServiceFrame> service;
        Daemon daemon;
        std::optional<QString> cli;
        bool installing;
        Owner owner;
    };
    const QList<Case> cases = {
        {"nothing yet", false, std::nullopt, Daemon::idle(), std::nullopt, false, Owner::accounts},
        {"accounts in", true, std::nullopt, Daemon::idle(), std::nullopt, false, Owner::service},
        {"service starting", true, std::nullopt, Daemon::starting(), std::nullopt, false, Owner::none},
        {"service failed", true, std::nullopt, Daemon::failed("No"), std::nullopt, false, Owner::service},
        {"service on", true, kServiceUp, Daemon::idle(), std::nullopt, false, Owner::command},
        {"command elsewhere", true, kServiceUp, Daemon::started(), "elsewhere", false, Owner::command},
        {"installing", true, kServiceUp, Daemon::started(), std::nullopt, true, Owner::none},
        {"all done", true, kServiceUp, Daemon::idle(), "here", false, Owner::continuing},
    };
    for (const Case& c : cases) {
        OnboardingRig rig;
        rig.rig.store->setState(test::fixturePage([&](AccountsPageState& page) {
            if (!c.accounts)
                page.view.rows.clear();
            // The command state starts absent each time, and is set only where the case names one.
            page.cli.reset();
            if (c.cli)
                page.cli = CliWrapperView{*c.cli, "/home/u/.local/bin/ombrix"};
            page.locale = "en";
        }));
        // The install's answer is delayed 20 ms, so installCommand is still pending when the
        // reading is taken.
        if (c.installing) {
            rig.attach([&](AccountsPageState& page) {
                page.cli.reset();
                page.locale = "en";
            });
            rig.rig.transport->answer(200, R"({"ok":false,"cli":{"state":"absent","path":""},"cliCommand":"o"})",
                                      std::chrono::milliseconds(20));
        }
        auto model = rig.make(Step::ready, false, c.service, c.daemon);
        // Kept alive in an optional so the pending task outlives the reading and is finished
        // explicitly below.
        std::optional<QCoro::Task<>> install;
        if (c.installing)
            install.emplace(model->installCommand());
        const OnboardingReadyReading reading(*model);
        EXPECT_EQ(reading.returnOwner(), c.owner) << c.name;
        // Counts every owner flag, so a reading that gave Return to two controls fails even when
        // returnOwner() looks right.
        const int owners = int(reading.accounts.ownsReturn()) + int(reading.service.ownsReturn()) +
                           int(reading.command.ownsReturn()) + int(reading.otherComputer.ownsReturn()) +
                           int(reading.continueProminent);
        EXPECT_EQ(owners, c.owner == Owner::none ? 0 : 1) << c.name;
        // The "add account" link exists exactly when there are accounts.
        EXPECT_EQ(reading.addLink.has_value(), c.accounts) << c.name;
        // While it starts, the service row keeps the to-do look without a button, over the candy bar.
        if (c.daemon == Daemon::starting()) {
            EXPECT_EQ(reading.service.status, StepStatus::todo) << c.name;
            EXPECT_FALSE(reading.service.button) << c.name;
            EXPECT_TRUE(reading.serviceStarting) << c.name;
            EXPECT_EQ(reading.service.why, "Turning on, this can take a minute…");
        }
        if (install) {
            // Advances the rig's clock past the delay so the answer arrives and the task completes
            // before the rig goes.
            rig.rig.passAnswerTime(std::chrono::milliseconds(20));
            test::finish(std::move(*install));
        }
    }
}

TEST(OnboardingReadyReading, WordsEachRowByItsState) {
    OnboardingRig rig;
    rig.rig.store->setState(test::fixturePage([](AccountsPageState& page) {
        onlyAccounts(page, {{"claude", "me@example.org"}});
        page.locale = "en-US";
        page.emailsHidden = true;
        page.cli = CliWrapperView{"elsewhere", "/opt/other/ombrix"};
    }));
    auto model = rig.make(Step::ready, false, std::nullopt,
                          Daemon::failed("\nLogin failed for me@example.org: " + QString(90, 'x') + "\nmore"));
    OnboardingReadyReading reading(*model);
    EXPECT_EQ(reading.title, "Get Omb ready");
    EXPECT_FALSE(reading.accounts.why.contains("me@example.org"));
    EXPECT_EQ(reading.service.button, "Try Again");
    EXPECT_TRUE(reading.service.why.startsWith("Couldn’t start: Login failed for "));
    EXPECT_FALSE(reading.service.why.contains("me@example.org"));
    EXPECT_TRUE(reading.service.why.endsWith("…"));
    EXPECT_TRUE(reading.service.tooltip.endsWith("\nmore"));
    EXPECT_FALSE(reading.service.tooltip.contains("me@example.org"));
    EXPECT_EQ(reading.command.button, "Replace");
    EXPECT_EQ(reading.command.why, "It leads to another Ombrix install.");
    EXPECT_EQ(reading.otherComputer.title, "Another computer (if you like)");
    EXPECT_EQ(reading.otherComputer.status, StepStatus::todo);
    EXPECT_FALSE(reading.otherComputer.next);

    // A failed install's reason is masked too.
    rig.attach([](AccountsPageState& page) {
        onlyAccounts(page, {{"claude", "A"}});
        page.locale = "fr-FR";
        page.emailsHidden = true;
        page.cli.reset();
    });
    rig.rig.transport->answer(403, R"({"error":"Refused for me@example.org"})");
    test::finish(model->installCommand());
    // Taken again after the failed install, since a reading reflects the model only at the moment
    // it is built.
    reading = OnboardingReadyReading(*model);
    EXPECT_EQ(reading.command.status, StepStatus::failed);
    EXPECT_EQ(reading.command.button, "Réessayer");
    EXPECT_FALSE(reading.command.why.isEmpty());
    EXPECT_FALSE(reading.command.why.contains("me@example.org")) << reading.command.why.toStdString();
    EXPECT_EQ(reading.service.why.left(25), "Impossible de démarrer : ");
    EXPECT_EQ(reading.accounts.why, "Claude : A");
    EXPECT_EQ(reading.continueTitle, "Continuer");
    EXPECT_EQ(reading.addLink, "Ajouter un compte…");
}

// No project and an empty project name both give the plain sentence; only a non-empty name adds
// the project clause.
TEST(OnboardingTryReading, NamesTheSessionItSaw) {
    const struct {
        std::optional<QString> where;
        bool french;
        QString seen;
    } cases[] = {
        {std::nullopt, false, "Omb sees Claude."},
        {QString(), false, "Omb sees Claude."},
        {"atlas", false, "Omb sees Claude, in the atlas project."},
        {std::nullopt, true, "Omb voit Claude."},
        {"atlas", true, "Omb voit Claude, dans le projet atlas."},
    };
    for (const auto& c : cases) {
        OnboardingRig rig;
        rig.rig.store->setState(
            test::fixturePage([&](AccountsPageState& page) { page.locale = c.french ? "fr" : "en"; }));
        auto model = rig.make(Step::ready, false, kServiceUp);
        model->go(Step::tryIt);
        OnboardingTryReading waiting(*model);
        // Until a frame says a session was tried, nothing is seen and the button is a plain Skip.
        EXPECT_FALSE(waiting.seen);
        EXPECT_FALSE(waiting.buttonProminent);
        EXPECT_EQ(waiting.button, c.french ? "Passer" : "Skip");
        // A frame reporting a tried claude session turns the button into a prominent Continue.
        model->see(OnboardingFrame{std::nullopt, true, true, OnboardingFrame::Tried{"claude", c.where}});
        const OnboardingTryReading seen(*model);
        EXPECT_EQ(seen.seen, c.seen);
        EXPECT_TRUE(seen.buttonProminent);
        EXPECT_EQ(seen.button, c.french ? "Continuer" : "Continue");
    }
}

// "FR_ca" gives French and "de" gives English, so the language part is matched regardless of case,
// and any non-French locale falls back to English.
TEST(OnboardingWords, SpeaksOneLanguageAtATime) {
    for (const bool french : {false, true}) {
        OnboardingRig rig;
        rig.rig.store->setState(
            test::fixturePage([&](AccountsPageState& page) { page.locale = french ? "FR_ca" : "de"; }));
        auto model = rig.make(Step::hello);
        // say takes the French text first and the English second, and the model picks one by the
        // page's locale.
        const OnboardingWords::Say say = [&](const QString& f, const QString& e) { return model->say(f, e); };
        const auto hello = OnboardingWords::hello(say);
        const auto done = OnboardingWords::done(say);
        EXPECT_EQ(hello.title, french ? "Salut, c’est Omb" : "Hi, I’m Omb");
        EXPECT_EQ(hello.button, french ? "Configurer Ombrix" : "Set Up Ombrix");
        EXPECT_EQ(done.button, french ? "Commencer" : "Start Using Ombrix");
        EXPECT_EQ(done.title, french ? "C’est prêt" : "You’re all set");
        EXPECT_EQ(OnboardingWords::windowTitle(say), french ? "Bienvenue dans Ombrix" : "Welcome to Ombrix");
        // The service frame is set before moving to tryIt, which the Terminal label here is read
        // from.
        model->setService(kServiceUp);
        model->go(Step::tryIt);
        model->setHintAfter(0);
        const OnboardingTryReading reading(*model);
        EXPECT_EQ(reading.openTerminal, french ? "Ouvrir Terminal" : "Open Terminal");
    }
}

} // namespace
} // namespace ombrix
