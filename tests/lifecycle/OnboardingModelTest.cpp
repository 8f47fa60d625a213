/*
 * Tests the welcome's model through OnboardingRig, which supplies a fake accounts transport and
 * store, a manual clock and recorders for the engine lines and chimes the model emits. The walk
 * runs hello, ready, tryIt and done; go() moves between them and writes watch, rest and
 * service-answer lines as pages are entered or left, while dismissed() and finish() write the
 * recorded answer. startDaemon() and installCommand() are coroutines that send one request at a
 * time and chime on the reply. The try page arms a silence hint on the clock and takes the first
 * tried session, entering done starts the finale clock, and the last test checks what late replies
 * and timers reach once the model is destroyed.
 */
#include "lifecycle/OnboardingModel.h"

#include "accounts/service/AccountsStoreRig.h"
#include "lifecycle/OnboardingRig.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using Step = OnboardingModel::Step;
using Daemon = OnboardingModel::Daemon;
using test::OnboardingRig;

// With kDown in place, leaving ready for try writes "service-answer later"; with kUp the daemon
// row reads done and no such line is written.
const ServiceFrame kUp{true, true, std::nullopt, false};
const ServiceFrame kDown{false, false, std::nullopt, true};

// A frame carrying a tried session for agent, with show off and watching on.
OnboardingFrame triedFrame(const QString& agent, std::optional<QString> where = std::nullopt) {
    return OnboardingFrame{std::nullopt, false, true, OnboardingFrame::Tried{agent, std::move(where)}};
}

// Building at a step writes no lines, plays no chime and arms no timer.
TEST(OnboardingModel, BuildingEntersNoStepAndStepsReadFromTheirNumbers) {
    OnboardingRig rig;
    auto model = rig.make(Step::tryIt);
    EXPECT_TRUE(rig.lines.isEmpty());
    EXPECT_TRUE(rig.chimes.isEmpty());
    EXPECT_EQ(rig.clock->pending(), 0);
    EXPECT_FALSE(model->silent());

    EXPECT_EQ(OnboardingModel::allSteps(), (QList<Step>{Step::hello, Step::ready, Step::tryIt, Step::done}));
    // Raw numbers 0 to 3 map to the four steps and back; −1 and 4 give nothing.
    for (int raw = -1; raw <= 4; ++raw) {
        const auto step = OnboardingModel::stepFrom(raw);
        EXPECT_EQ(step.has_value(), raw >= 0 && raw <= 3) << raw;
        if (step) {
            EXPECT_EQ(OnboardingModel::raw(*step), raw);
        }
    }
}

TEST(OnboardingModel, GoingToTheShownStepDoesNothingAtAll) {
    OnboardingRig rig;
    auto model = rig.make(Step::tryIt);
    model->go(Step::ready); // backwards: forward turns false
    rig.lines.clear();
    int changes = 0;
    QObject::connect(model.get(), &OnboardingModel::changed, [&] { ++changes; });
    // Going to ready while on ready writes nothing, signals nothing and leaves forward false.
    model->go(Step::ready);
    EXPECT_TRUE(rig.lines.isEmpty());
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(model->forward());
}

// The engine lines of whole walks through the welcome.
TEST(OnboardingModel, WritesTheEngineLinesOfEachWalk) {
    // Each walk names its starting step, whether an answer is already on record, the service
    // frame, the actions, and the exact lines written.
    struct Walk {
        const char* name;
        Step from;
        bool again;
        std::optional<ServiceFrame> service;
        std::function<void(OnboardingRig&, OnboardingModel&)> walk;
        QStringList lines;
    };
    const QList<Walk> walks = {
        {"ready to try with the service up",
         Step::ready,
         false,
         kUp,
         [](OnboardingRig&, OnboardingModel& m) { m.go(Step::tryIt); },
         {"onboarding-watch"}},
        {"ready to try with the service off",
         Step::ready,
         false,
         kDown,
         [](OnboardingRig&, OnboardingModel& m) { m.go(Step::tryIt); },
         {"service-answer later", "onboarding-watch"}},
        {"a failed start, then on",
         Step::ready,
         false,
         kDown,
         [](OnboardingRig& r, OnboardingModel& m) {
             // The start is refused, so the service is still not up when try is entered and
             // "service-answer later" follows the request's "service" line.
             r.rig.transport->answer(200, R"({"ok":false,"notice":"No."})");
             test::finish(m.startDaemon());
             m.go(Step::tryIt);
         },
         {"service-answer on", "service", "service-answer later", "onboarding-watch"}},
        {"finish, then the window closes",
         Step::done,
         false,
         kUp,
         [](OnboardingRig&, OnboardingModel& m) {
             // Finish writes the answer; the later dismissals write nothing more.
             m.finish();
             m.dismissed();
             m.dismissed();
         },
         {"onboarding-answer finished"}},
        {"closed at ready",
         Step::ready,
         false,
         kDown,
         [](OnboardingRig&, OnboardingModel& m) {
             // Two dismissals write one skipped answer.
             m.dismissed();
             m.dismissed();
         },
         {"service-answer later", "onboarding-answer skipped"}},
        {"closed at try before a session",
         Step::hello,
         false,
         std::nullopt,
         [](OnboardingRig&, OnboardingModel& m) {
             // Hello to ready writes nothing; with no service frame at all, entering try still
             // writes "service-answer later", and dismissing from try writes "onboarding-rest"
             // before the answer.
             m.go(Step::ready);
             m.go(Step::tryIt);
             m.dismissed();
         },
         {"service-answer later", "onboarding-watch", "onboarding-rest", "onboarding-answer skipped"}},
        {"closed at try after a session",
         Step::ready,
         false,
         kUp,
         [](OnboardingRig&, OnboardingModel& m) {
             m.go(Step::tryIt);
             // Once a session has been seen, dismissing writes no rest line.
             m.see(triedFrame("claude"));
             m.dismissed();
         },
         {"onboarding-watch", "onboarding-answer skipped"}},
        {"an answer on record keeps only the service's answer",
         Step::ready,
         true,
         kDown,
         [](OnboardingRig&, OnboardingModel& m) {
             // With an answer on record, leaving try for done still writes rest but finish writes
             // no onboarding answer.
             m.go(Step::tryIt);
             m.go(Step::done);
             m.finish();
         },
         {"service-answer later", "onboarding-watch", "onboarding-rest"}},
        {"reopened at ready from try, then on again",
         Step::ready,
         false,
         kUp,
         [](OnboardingRig&, OnboardingModel& m) {
             // Leaving try for ready writes rest, and coming back writes watch again.
             m.go(Step::tryIt);
             m.go(Step::ready);
             m.go(Step::tryIt);
         },
         {"onboarding-watch", "onboarding-rest", "onboarding-watch"}},
        {"the service starting is not left for later",
         Step::ready,
         false,
         kDown,
         [](OnboardingRig& r, OnboardingModel& m) {
             // The start is still in flight when the window closes: no "service-answer later" is
             // written, and "service" comes once the reply arrives.
             r.rig.transport->answer(200, R"({"ok":true,"notice":"On."})", 20ms);
             auto start = m.startDaemon();
             m.dismissed();
             r.rig.passAnswerTime(20ms);
             test::finish(std::move(start));
         },
         {"service-answer on", "onboarding-answer skipped", "service"}},
    };
    // Each walk gets its own attached rig, so lines never carry over.
    for (const Walk& w : walks) {
        OnboardingRig rig;
        rig.attach();
        auto model = rig.make(w.from, w.again, w.service);
        w.walk(rig, *model);
        EXPECT_EQ(rig.lines, w.lines) << w.name;
    }
}

TEST(OnboardingModel, StartsTheServiceOnceAtATimeAndChimesAfterTheRequest) {
    struct Case {
        const char* name;
        std::function<void(test::FakeAccountsTransport&)> answer;
        Daemon daemon;
        StepStatus status;
        Chime::Sound chime;
    };
    const QList<Case> cases = {
        {"started", [](auto& t) { t.answer(200, R"({"ok":true,"notice":"On."})", 20ms); }, Daemon::started(),
         StepStatus::done, Chime::Sound::done},
        {"refused", [](auto& t) { t.answer(200, R"({"ok":false,"notice":"Bootstrap failed: 5"})", 20ms); },
         Daemon::failed("Bootstrap failed: 5"), StepStatus::failed, Chime::Sound::refused},
        {"unreadable", [](auto& t) { t.answer(200, "not json", 20ms); },
         Daemon::failed("The accounts service returned an unreadable response."), StepStatus::failed,
         Chime::Sound::refused},
    };
    for (const Case& c : cases) {
        OnboardingRig rig;
        rig.attach();
        auto model = rig.make(Step::ready);
        c.answer(*rig.rig.transport);
        // While the request is in flight the daemon row reads working.
        auto first = model->startDaemon();
        EXPECT_EQ(model->daemonStatus(), StepStatus::working) << c.name;
        // A second start while the first runs returns at once.
        EXPECT_TRUE(test::finish(model->startDaemon())) << c.name;
        rig.rig.passAnswerTime(20ms);
        EXPECT_TRUE(test::finish(std::move(first))) << c.name;
        // Only one request reaches the service despite two starts.
        EXPECT_EQ(rig.asked("/api/accounts/daemon/start"), 1) << c.name;
        EXPECT_EQ(model->daemon(), c.daemon) << c.name;
        EXPECT_EQ(model->daemonStatus(), c.status) << c.name;
        // "service-answer on" is written before the request and "service" after it, whatever the
        // reply.
        EXPECT_EQ(rig.lines, (QStringList{"service-answer on", "service"})) << c.name;
        // One chime, chosen by the reply.
        EXPECT_EQ(rig.chimes, QList<Chime::Sound>{c.chime}) << c.name;
    }
}

// Without rig.attach() there is no client: the start fails at once with "Ombrix is still
// starting.", and the repeated start writes no second "service-answer on". The install fails the
// same way, with no chime and no request.
TEST(OnboardingModel, WithoutAClientBothActionsFailAtOnceWithoutAChime) {
    OnboardingRig rig;
    auto model = rig.make(Step::ready);
    EXPECT_TRUE(test::finish(model->startDaemon()));
    EXPECT_EQ(model->daemon(), Daemon::failed("Ombrix is still starting."));
    EXPECT_TRUE(test::finish(model->startDaemon()));
    EXPECT_EQ(rig.lines, QStringList{"service-answer on"});

    EXPECT_TRUE(test::finish(model->installCommand()));
    EXPECT_EQ(model->commandFailure(), "Ombrix is still starting.");
    EXPECT_FALSE(model->installing());
    EXPECT_EQ(model->commandStatus(), StepStatus::failed);
    EXPECT_TRUE(rig.chimes.isEmpty());
    EXPECT_TRUE(rig.rig.transport->requests().isEmpty());
}

TEST(OnboardingModel, InstallsTheCommandThroughTheStore) {
    struct Case {
        const char* name;
        QByteArray reply;
        StepStatus status;
        std::optional<QString> failure;
        Chime::Sound chime;
        std::optional<QString> command; // the command name the store holds afterwards, when written
    };
    const QList<Case> cases = {
        {"installed here",
         R"({"ok":true,"cli":{"state":"here","path":"/home/u/.local/bin/ombrix"},"cliCommand":"ombrix"})",
         StepStatus::done, std::nullopt, Chime::Sound::done, "ombrix"},
        // Built as asked: the install succeeded, so it chimes done, while the row stays to do.
        {"installed, not here", R"({"ok":true,"cli":{"state":"absent","path":""},"cliCommand":"omb"})",
         StepStatus::todo, std::nullopt, Chime::Sound::done, "omb"},
        {"refused", R"({"ok":false,"cli":{"state":"here","path":"/x"},"cliCommand":"ombrix"})", StepStatus::failed,
         "The install failed.", Chime::Sound::refused, std::nullopt},
    };
    for (const Case& c : cases) {
        OnboardingRig rig;
        rig.attach([](AccountsPageState& page) {
            // The command starts absent, so the install is asked for.
            page.cli = CliWrapperView{"absent", "/home/u/.local/bin/ombrix"};
            page.locale = "en-GB";
        });
        auto model = rig.make(Step::ready);
        // Counts store writes, which the cases expect only when the reply is ok.
        test::SignalCount writes(rig.store(), &AccountsStore::stateChanged);
        rig.rig.transport->answer(200, c.reply, 20ms);
        auto install = model->installCommand();
        EXPECT_EQ(model->commandStatus(), StepStatus::working) << c.name;
        EXPECT_TRUE(test::finish(model->installCommand())) << c.name;
        rig.rig.passAnswerTime(20ms);
        EXPECT_TRUE(test::finish(std::move(install))) << c.name;
        EXPECT_EQ(rig.asked("/api/accounts/install-cli"), 1) << c.name;
        EXPECT_FALSE(model->installing()) << c.name;
        EXPECT_EQ(model->commandStatus(), c.status) << c.name;
        EXPECT_EQ(model->commandFailure(), c.failure) << c.name;
        EXPECT_EQ(rig.chimes, QList<Chime::Sound>{c.chime}) << c.name;
        EXPECT_EQ(writes.count() > 0, c.command.has_value()) << c.name;
        if (c.command) {
            EXPECT_EQ(rig.store()->state()->cliCommand, c.command) << c.name;
        }
    }

    // Already installed here: nothing is asked.
    OnboardingRig rig;
    // A command already here makes installCommand return without a request or a chime.
    rig.attach([](AccountsPageState& page) { page.cli = CliWrapperView{"here", "/p"}; });
    auto model = rig.make(Step::ready);
    EXPECT_TRUE(test::finish(model->installCommand()));
    EXPECT_EQ(rig.asked("/api/accounts/install-cli"), 0);
    EXPECT_TRUE(rig.chimes.isEmpty());
}

TEST(OnboardingModel, ReadsItsStatusesAndTheNextNeed) {
    OnboardingRig rig;
    auto model = rig.make(Step::ready, false, std::nullopt);
    EXPECT_EQ(model->accountsStatus(), StepStatus::todo);
    EXPECT_EQ(model->next(), OnboardingModel::Need::accounts);
    // On a fixture page without a cli entry the accounts row is done and the next need moves on to
    // the daemon.
    rig.rig.store->setState(test::fixturePage([](AccountsPageState& page) { page.cli.reset(); }));
    EXPECT_EQ(model->accountsStatus(), StepStatus::done);
    EXPECT_EQ(model->next(), OnboardingModel::Need::daemon);

    // Only kUp makes the daemon row done; a missing frame, a partial one and kDown all leave it to
    // do.
    const QList<std::pair<std::optional<ServiceFrame>, StepStatus>> services = {
        {std::nullopt, StepStatus::todo},
        {ServiceFrame{std::nullopt, true, std::nullopt, false}, StepStatus::todo},
        {kDown, StepStatus::todo},
        {kUp, StepStatus::done},
    };
    for (const auto& [service, status] : services) {
        model->setService(service);
        EXPECT_EQ(model->daemonStatus(), status);
    }
    EXPECT_EQ(model->next(), OnboardingModel::Need::command);
    rig.rig.store->setState(test::fixturePage([](AccountsPageState& page) {
        page.cli = CliWrapperView{"here", "/p"};
    }));
    // With the command here nothing more is needed.
    EXPECT_EQ(model->next(), std::nullopt);
}

TEST(OnboardingModel, OffersATryCommandTheShellReadsAsOneWord) {
    struct Case {
        QList<QString> kinds;
        std::optional<QString> cli;
        QString command;
    };
    // "ombrix run" is put in front when the command is here or elsewhere, not when absent or
    // unknown; with no rows the agent is claude, and a kind with shell characters is
    // single-quoted, an inner quote becoming '\''.
    const QList<Case> cases = {
        {{}, std::nullopt, "claude"},
        {{}, "here", "ombrix run claude"},
        {{}, "elsewhere", "ombrix run claude"},
        {{}, "absent", "claude"},
        {{"codex"}, "here", "ombrix run codex"},
        {{"my agent; rm -rf ~"}, std::nullopt, "'my agent; rm -rf ~'"},
        {{"it's"}, "here", "ombrix run 'it'\\''s'"},
    };
    for (const Case& c : cases) {
        OnboardingRig rig;
        rig.rig.store->setState(test::fixturePage([&](AccountsPageState& page) {
            // With no kinds every row goes; otherwise only the claude rows stay, each renamed to
            // the case's kind.
            page.view.rows.removeIf([&](const AccountView& row) { return c.kinds.isEmpty() || row.kind != "claude"; });
            for (AccountView& row : page.view.rows)
                row.kind = c.kinds.value(0);
            if (c.cli)
                page.cli = CliWrapperView{*c.cli, "/p"};
            else
                page.cli.reset();
        }));
        auto model = rig.make(Step::tryIt);
        EXPECT_EQ(model->tryCommand(), c.command) << c.command.toStdString();
    }
}

TEST(OnboardingModel, TheHintComesAfterASilentWaitOnTheTryPage) {
    OnboardingRig rig;
    auto model = rig.make(Step::ready, false, kUp);
    model->go(Step::tryIt);
    // The hint waits 20 seconds of silence: at 19.999 s it is not due, at 20 s it is.
    rig.clock->advance(19'999ms);
    EXPECT_FALSE(model->silent());
    rig.clock->advance(1ms);
    EXPECT_TRUE(model->silent());

    // Entering again clears the hint and waits the whole time again.
    model->go(Step::ready);
    model->go(Step::tryIt);
    EXPECT_FALSE(model->silent());
    // Re-entering after 10 s restarts the wait, so 15 s more is not enough and 5 s after that, 20
    // s from the second entry, is.
    rig.clock->advance(10s);
    model->go(Step::ready);
    model->go(Step::tryIt);
    rig.clock->advance(15s);
    EXPECT_FALSE(model->silent());
    rig.clock->advance(5s);
    EXPECT_TRUE(model->silent());

    // A session seen first: no hint; a page left: no hint.
    model->go(Step::ready);
    model->go(Step::tryIt);
    // A session seen cancels the hint; on done no hint is armed, and no timer is left pending.
    model->see(triedFrame("claude"));
    rig.clock->advance(30s);
    EXPECT_FALSE(model->silent());
    model->go(Step::ready);
    model->go(Step::tryIt);
    model->go(Step::done);
    rig.clock->advance(30s);
    EXPECT_FALSE(model->silent());
    EXPECT_EQ(rig.clock->pending(), 0);

    // The delay is read when the page is entered.
    model->setHintAfter(-1);
    model->setHintAfter(std::numeric_limits<double>::infinity());
    EXPECT_EQ(model->hintAfter(), 20.0);
    model->setHintAfter(2);
    // From done, entering try again uses the new 2 s delay.
    model->go(Step::tryIt);
    rig.clock->advance(2s);
    EXPECT_TRUE(model->silent());
}

TEST(OnboardingModel, TakesTheFirstTriedSessionOnTheTryPageOnly) {
    OnboardingRig rig;
    auto model = rig.make(Step::hello, false, kUp);
    // Sessions seen on hello or ready are ignored.
    model->see(triedFrame("claude"));
    model->go(Step::ready);
    model->see(triedFrame("claude"));
    EXPECT_FALSE(model->tried());
    model->go(Step::tryIt);
    // A frame without tried is ignored even on the try page.
    model->see(OnboardingFrame{std::nullopt, true, true, std::nullopt});
    EXPECT_FALSE(model->tried());
    // The first session is kept and later ones dropped; one check chime plays.
    model->see(triedFrame("codex", "atlas"));
    model->see(triedFrame("claude", "notes"));
    ASSERT_TRUE(model->tried());
    EXPECT_EQ(*model->tried(), (OnboardingFrame::Tried{"codex", "atlas"}));
    EXPECT_EQ(rig.chimes, QList<Chime::Sound>{Chime::Sound::check});
    // The hint was called off.
    EXPECT_EQ(rig.clock->pending(), 0);
}

TEST(OnboardingModel, EnteringTheFinaleRestartsItsClockAndCheers) {
    OnboardingRig rig;
    auto model = rig.make(Step::tryIt, false, kUp);
    // The rig's time moves 90 s before done is entered, so finaleSince is taken at entry, not at
    // build.
    rig.now = rig.now.addSecs(90);
    model->go(Step::done);
    EXPECT_EQ(model->finaleSince(), rig.now);
    EXPECT_EQ(rig.chimes, QList<Chime::Sound>{Chime::Sound::hooray});
    rig.now = rig.now.addMSecs(350);
    // finaleTime is seconds since entry: 350 ms gives 0.35.
    EXPECT_DOUBLE_EQ(model->finaleTime(), 0.35);
    // A set frozen value replaces the running time.
    model->frozen = 10.0;
    EXPECT_DOUBLE_EQ(model->finaleTime(), 10.0);
}

TEST(OnboardingModel, NothingTouchesAModelThatIsGone) {
    // A start in flight when the window goes: the engine still hears of it, the model is not touched.
    {
        OnboardingRig rig;
        rig.attach();
        auto model = rig.make(Step::ready, false, kDown);
        // A 30 ms reply to a start, with the model destroyed before it arrives.
        rig.rig.transport->answer(200, R"({"ok":true,"notice":"On."})", 30ms);
        auto start = model->startDaemon();
        model.reset();
        rig.rig.passAnswerTime(30ms);
        EXPECT_TRUE(test::finish(std::move(start)));
        // Both lines are still written, though nothing chimes.
        EXPECT_EQ(rig.lines, (QStringList{"service-answer on", "service"}));
        EXPECT_TRUE(rig.chimes.isEmpty());
    }
    // An install in flight: the store still learns of the command.
    {
        OnboardingRig rig;
        rig.attach([](AccountsPageState& page) { page.cli.reset(); });
        auto model = rig.make(Step::ready);
        rig.rig.transport->answer(200, R"({"ok":true,"cli":{"state":"here","path":"/p"},"cliCommand":"ombrix"})", 30ms);
        auto install = model->installCommand();
        model.reset();
        rig.rig.passAnswerTime(30ms);
        EXPECT_TRUE(test::finish(std::move(install)));
        // The store keeps the installed command even with the model gone.
        EXPECT_EQ(rig.store()->state()->cli, (CliWrapperView{"here", "/p"}));
        EXPECT_TRUE(rig.chimes.isEmpty());
    }
    // A hint due after the model is gone.
    {
        OnboardingRig rig;
        auto model = rig.make(Step::ready, false, kUp);
        model->go(Step::tryIt);
        model.reset();
        rig.clock->advance(30s);
        // Destroying the model removed its hint timer.
        EXPECT_EQ(rig.clock->pending(), 0);
    }
}

} // namespace
} // namespace ombrix
