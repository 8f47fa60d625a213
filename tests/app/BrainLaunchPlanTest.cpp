/*
 * Tests how a launch plan for the engine process is resolved. The tests check which engine
 * directory and mode are chosen (a bundled index.mjs or TypeScript source), which Node runtime is
 * found, how the child environment and PATH are built, and how a login shell's PATH is probed.
 * Each test builds a LaunchSandbox in a temporary directory, writes scripts and folders into it,
 * and edits its configuration. It then resolves synchronously through QCoro::waitFor and compares
 * either the plan's fields or the failure message. The static helpers failure, unique and
 * loginPath are also called directly.
 */
#include "app/BrainLaunchPlan.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// A sandbox home with engine folders, runtimes and login shells written as small scripts.
class LaunchSandbox {
public:
    // The default SHELL exits at once without printing anything, so probing the login shell adds
    // nothing to PATH. PATH names only the sandbox's bin folder, so a runtime is found there only
    // when a test writes one. resourceDirectory is empty until a test sets it.
    LaunchSandbox() {
        mkdir("bin");
        write("shells/quiet", "#!/bin/sh\nexit 0\n", true);
        configuration.environment = {{"HOME", path("home")},
                                     {"SHELL", path("shells/quiet")},
                                     {"PATH", path("bin")},
                                     {"XDG_DATA_HOME", path("data")}};
        configuration.resourceDirectory = std::nullopt;
        configuration.sourceDirectory = path("source");
        configuration.locale = "fr_FR";
        mkdir("home");
    }

    // Every path is relative to the temporary root, so nothing outside the sandbox is touched.
    QString path(const QString& relative) const { return m_root.filePath(relative); }
    void mkdir(const QString& relative) { QDir().mkpath(path(relative)); }
    // Parent folders are created first, so a test can write deep paths in one call. ASSERT_TRUE in
    // a void function only returns from write, and the test itself goes on.
    void write(const QString& relative, const QByteArray& text, bool executable = false) {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        // Execute bits are added after the content is written and the file closed.
        if (executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    }
    // Writes a shell script that exits 0, which is enough to count as a runnable runtime, and
    // returns its absolute path.
    QString runtime(const QString& relative) {
        write(relative, "#!/bin/sh\nexit 0\n", true);
        return path(relative);
    }

    // Blocks on the resolving coroutine and turns a BrainError into its message, so tests can
    // compare plain strings.
    std::variant<BrainLaunchPlan, QString> resolve() const {
        const auto resolution = QCoro::waitFor(BrainLaunchPlan::resolve(configuration));
        if (const auto* error = std::get_if<BrainError>(&resolution))
            return error->message;
        return std::get<BrainLaunchPlan>(resolution);
    }
    // An unexpected failure is recorded as a non-fatal test failure, and a default plan is
    // returned so the test keeps running.
    BrainLaunchPlan plan() const {
        auto result = resolve();
        if (auto* message = std::get_if<QString>(&result))
            ADD_FAILURE() << message->toStdString();
        return std::holds_alternative<BrainLaunchPlan>(result) ? std::get<BrainLaunchPlan>(result) : BrainLaunchPlan{};
    }
    // The resolution, if it comes within `limit`; `release` then lets go of whatever holds it, so that it ends
    // before the sandbox goes.
    std::optional<BrainLaunchPlan::Resolution> resolveWithin(std::chrono::milliseconds limit,
                                                             const std::function<void()>& release) const {
        std::optional<BrainLaunchPlan::Resolution> resolution;
        // The lambda takes the configuration by value, so the coroutine owns its copy. Its result
        // goes into the local resolution, which outlives the task on both paths below.
        auto resolving = [](BrainProcessConfiguration configuration,
                            std::optional<BrainLaunchPlan::Resolution>& out) -> QCoro::Task<> {
            out = co_await BrainLaunchPlan::resolve(std::move(configuration));
        }(configuration, resolution);
        // spinUntil turns the event loop until the result arrives or limit passes. If it times
        // out, release unblocks the resolver, and waitFor drains the task so it never writes into
        // resolution after this function returns.
        if (test::spinUntil([&] { return resolution.has_value(); }, limit))
            return resolution;
        release();
        QCoro::waitFor(std::move(resolving));
        return std::nullopt;
    }
    QString failure() const {
        auto result = resolve();
        // The "<resolved>" text makes a comparison against an expected message fail visibly when
        // resolution unexpectedly succeeds.
        return std::holds_alternative<QString>(result) ? std::get<QString>(result) : QStringLiteral("<resolved>");
    }

    BrainProcessConfiguration configuration;

private:
    // m_directory must be declared before m_root, which is built from its path during
    // construction.
    QTemporaryDir m_directory;
    QDir m_root{m_directory.path()};
};

TEST(BrainLaunchPlan, ChoosesTheEngineDirectoryAndItsMode) {
    LaunchSandbox box;
    box.runtime("bin/node");
    box.write("resources/brain-dist/index.mjs", "");
    box.write("source/brain/main.ts", "");
    box.write("named/index.mjs", "");
    box.mkdir("empty");

    box.configuration.resourceDirectory = box.path("resources");
    // An empty TALLYPORT_BRAIN_DIR counts as unset, so brain-dist under the resource directory is
    // chosen.
    box.configuration.environment["TALLYPORT_BRAIN_DIR"] = "";
    auto plan = box.plan();
    EXPECT_EQ(plan.directory, box.path("resources/brain-dist"));
    EXPECT_TRUE(plan.bundled);
    EXPECT_EQ(plan.arguments, (QStringList{"--enable-source-maps", "index.mjs"}));
    // In bundled mode the page directory is the web folder inside the engine directory, even
    // though that folder was never created.
    EXPECT_EQ(plan.environment.value("TALLYPORT_PAGE_DIR"), box.path("resources/brain-dist/web"));

    box.configuration.environment["TALLYPORT_BRAIN_DIR"] = box.path("named");
    EXPECT_EQ(box.plan().directory, box.path("named"));

    // A named directory with no entry fails outright instead of falling back to the resource or
    // source directory.
    box.configuration.environment["TALLYPORT_BRAIN_DIR"] = box.path("empty");
    EXPECT_EQ(box.failure(), "No brain at " + box.path("empty"));

    box.configuration.environment.remove("TALLYPORT_BRAIN_DIR");
    // With neither a named directory nor brain-dist, the source directory is used. It holds only
    // brain/main.ts, so the plan runs TypeScript with strip-types.
    box.configuration.resourceDirectory = box.path("home"); // no brain-dist there
    box.configuration.environment["TALLYPORT_PAGE_DIR"] = "/inherited";
    plan = box.plan();
    EXPECT_EQ(plan.directory, box.path("source"));
    EXPECT_FALSE(plan.bundled);
    EXPECT_EQ(plan.arguments, (QStringList{"--experimental-strip-types", "--no-warnings", "brain/main.ts"}));
    // An inherited TALLYPORT_PAGE_DIR survives in source mode.
    EXPECT_EQ(plan.environment.value("TALLYPORT_PAGE_DIR"), "/inherited");

    // An index.mjs in the source directory switches even that directory to bundled mode.
    box.write("source/index.mjs", "");
    EXPECT_TRUE(box.plan().bundled);
}

TEST(BrainLaunchPlan, FindsTheRuntimeAndNeverFallsBackFromANamedOne) {
    LaunchSandbox box;
    box.write("engine/index.mjs", "");
    box.configuration.environment["TALLYPORT_BRAIN_DIR"] = box.path("engine");
    // A runtime at bin/node inside the engine directory is the shipped one and is preferred when
    // TALLYPORT_NODE is unset.
    const QString shipped = box.runtime("engine/bin/node");
    const QString named = box.runtime("elsewhere/my-node");
    box.runtime("bin/node18");
    box.mkdir("dirs/node");                        // a directory named node is skipped
    box.write("plain/node", "#!/bin/sh\n", false); // so is a file that cannot run
    const QString onPath = box.runtime("later/node");
    // The search order is: dirs holds a folder named node, plain holds a non-executable node, bin
    // holds only node18, and later holds a runnable node. Searching for node must skip the first
    // three.
    box.configuration.environment["PATH"] =
        box.path("dirs") + ":" + box.path("plain") + ":" + box.path("bin") + ":" + box.path("later");

    struct Case {
        const char* why;
        std::optional<QString> override;
        QString runtime; // empty: the resolution fails with `failure`
        QString failure;
    };
    // The resolver also finds a node in these host locations, so the final no-runtime checks run
    // only when neither exists.
    const bool noneInstalled =
        !QFileInfo::exists("/usr/local/bin/node") && !QFileInfo::exists("/opt/homebrew/bin/node");
    const Case cases[] = {
        {"the runtime shipped with a prebuilt engine", std::nullopt, shipped, {}},
        {"a named path wins over the shipped one", named, named, {}},
        {"a bare name is looked up", QStringLiteral("node18"), box.path("bin/node18"), {}},
        {"an empty name", QStringLiteral(""), {}, "TALLYPORT_NODE is not executable"},
        {"a name on no search folder", QStringLiteral("node99"), {}, "TALLYPORT_NODE is not executable"},
        {"a directory", box.path("dirs/node"), {}, "TALLYPORT_NODE is not executable"},
    };
    // Every case that sets TALLYPORT_NODE, even to an empty string, fails with its own message
    // rather than falling back to the shipped runtime.
    for (const auto& c : cases) {
        if (c.override)
            box.configuration.environment["TALLYPORT_NODE"] = *c.override;
        else
            box.configuration.environment.remove("TALLYPORT_NODE");
        if (c.runtime.isEmpty())
            EXPECT_EQ(box.failure(), c.failure) << c.why;
        else
            EXPECT_EQ(box.plan().node, c.runtime) << c.why;
    }

    // With the shipped runtime gone, the search walks PATH and lands on later/node.
    QFile::remove(shipped);
    box.configuration.environment.remove("TALLYPORT_NODE");
    EXPECT_EQ(box.plan().node, onPath);

    if (noneInstalled) {
        QFile::remove(onPath);
        EXPECT_EQ(box.failure(), "No executable Node runtime found");
        // Once nothing runnable exists anywhere, an empty TALLYPORT_NODE gives the general
        // message, not "TALLYPORT_NODE is not executable".
        box.configuration.environment["TALLYPORT_NODE"] = "";
        EXPECT_EQ(box.failure(), "No executable Node runtime found");
    }
}

TEST(BrainLaunchPlan, BuildsTheChildEnvironment) {
    LaunchSandbox box;
    box.write("engine/brain/main.ts", "");
    box.configuration.environment["TALLYPORT_BRAIN_DIR"] = box.path("engine");
    const QString node = box.runtime("runtime/node");
    box.configuration.environment["TALLYPORT_NODE"] = node;
    // This PATH holds empty entries and names the sandbox bin twice, to exercise cleaning.
    box.configuration.environment["PATH"] = "::" + box.path("bin") + "::/usr/bin:" + box.path("bin") + ":";
    box.configuration.environment["KEPT"] = "yes";

    auto plan = box.plan();
    const QStringList path = plan.environment.value("PATH").split(':');
    // The chosen runtime's folder goes first, so the engine's own child processes find the same
    // node.
    EXPECT_EQ(path.value(0), box.path("runtime"));
    EXPECT_FALSE(path.contains(QString()));
    EXPECT_EQ(path.size(), QSet<QString>(path.cbegin(), path.cend()).size());
    EXPECT_TRUE(path.contains(box.path("home") + "/.local/bin"));
    // HOME/.local/bin is added even though the sandbox never created it, and it comes ahead of the
    // configured entries.
    EXPECT_LT(path.indexOf(box.path("home") + "/.local/bin"), path.indexOf(box.path("bin")));
    EXPECT_EQ(plan.environment.value("TALLYPORT_SHELL"), "1");
    EXPECT_EQ(plan.environment.value("TALLYPORT_LOCALE"), "fr_FR");
    EXPECT_EQ(plan.environment.value("NODE_COMPILE_CACHE"),
              box.path("data") + "/app.ombrix.desktop/node-compile-cache");
    EXPECT_EQ(plan.environment.value("KEPT"), "yes");
    EXPECT_FALSE(plan.environment.contains("TALLYPORT_PAGE_DIR"));
    EXPECT_EQ(plan.node, node);

    // An explicitly empty locale is kept as empty instead of being replaced by the configured
    // fr_FR, and a preset compile cache is left as given.
    box.configuration.environment["TALLYPORT_LOCALE"] = "";
    box.configuration.environment["NODE_COMPILE_CACHE"] = "/cache";
    box.configuration.environment.remove("XDG_DATA_HOME");
    plan = box.plan();
    EXPECT_TRUE(plan.environment.contains("TALLYPORT_LOCALE"));
    EXPECT_EQ(plan.environment.value("TALLYPORT_LOCALE"), "");
    EXPECT_EQ(plan.environment.value("NODE_COMPILE_CACHE"), "/cache");

    // Without XDG_DATA_HOME, the cache falls back to HOME/.local/share.
    box.configuration.environment.remove("NODE_COMPILE_CACHE");
    EXPECT_EQ(box.plan().environment.value("NODE_COMPILE_CACHE"),
              box.path("home") + "/.local/share/app.ombrix.desktop/node-compile-cache");
}

TEST(BrainLaunchPlan, AddsTheNvmDefaultVersionOnlyForAPlainVersion) {
    struct Case {
        std::optional<QByteArray> alias; // none: a named pipe that nobody writes into stands in its place
        bool added;
    };
    // Only a plain version adds its folder: an optional v, surrounding white space and a trailing
    // CR/LF are accepted. Aliases such as lts/iron, a bare v, or text without digits add nothing.
    const Case cases[] = {{"v20.11.1\n", true}, {" 20.11.1 \r\n", true}, {"lts/iron\n", false},
                          {"node", false},      {"v\n", false},          {std::nullopt, false}};
    for (const auto& c : cases) {
        const std::string why = c.alias ? c.alias->toStdString() : "a named pipe";
        LaunchSandbox box;
        box.write("engine/index.mjs", "");
        box.configuration.environment["TALLYPORT_BRAIN_DIR"] = box.path("engine");
        const QString alias = box.path("home/.nvm/alias/default");
        if (c.alias) {
            box.write("home/.nvm/alias/default", *c.alias);
        } else {
            box.mkdir("home/.nvm/alias");
            // Opening a FIFO for reading blocks until a writer appears. This case therefore passes
            // only if the resolver never waits on the alias file.
            ASSERT_EQ(::mkfifo(QFile::encodeName(alias).constData(), 0600), 0);
        }
        const QString folder = box.path("home/.nvm/versions/node/v20.11.1/bin");
        box.runtime("home/.nvm/versions/node/v20.11.1/bin/node");
        // The volta folder exists and so is expected on PATH. The asdf shims folder is never
        // created.
        box.mkdir("home/.volta/bin");
        box.runtime("bin/node");
        // A resolution that takes longer than 5 s fails the test below. The release callback
        // exists only so that the sandbox can be torn down cleanly.
        const auto resolution = box.resolveWithin(5s, [&] {
            // A reader held in its open is let go by a writer that comes and goes.
            if (const int fd = ::open(QFile::encodeName(alias).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                ::close(fd);
        });
        ASSERT_TRUE(resolution) << why << ": the plan was held";
        ASSERT_TRUE(std::holds_alternative<BrainLaunchPlan>(*resolution)) << why;
        const QStringList path = std::get<BrainLaunchPlan>(*resolution).environment.value("PATH").split(':');
        EXPECT_EQ(path.contains(folder), c.added) << why;
        EXPECT_TRUE(path.contains(box.path("home/.volta/bin")));
        EXPECT_FALSE(path.contains(box.path("home/.asdf/shims"))); // folders that do not exist are left out
    }
}

TEST(BrainLaunchPlan, LearnsTheLoginShellPath) {
    LaunchSandbox box;
    const QMap<QString, QString> env = {{"PATH", "/usr/bin:/bin"}};
    struct Case {
        const char* why;
        QByteArray script;
        QStringList path;
    };
    // The probe script receives in $2 a command that prints PATH between markers, and eval runs
    // it. In the first case, entries are trimmed of surrounding white space and empty entries are
    // dropped, but the inner space in "/c d" is kept, and the "Welcome back" line is ignored.
    const Case cases[] = {
        {"the path between the markers",
         "#!/bin/sh\nPATH='/a: /b\t:/c d::/usr/bin:/bin' ; export PATH\n"
         "echo 'Welcome back'\neval \"$2\"\n",
         {"/a", "/b", "/c d", "/usr/bin", "/bin"}},
        {"a failing shell contributes nothing",
         "#!/bin/sh\nprintf '@@tallyport-path@@/x@@tallyport-path@@'\nexit 3\n",
         {}},
        {"no marker", "#!/bin/sh\necho /usr/bin\n", {}},
        {"a flood of output is capped", "#!/bin/sh\nhead -c 2000000 /dev/zero\neval \"$2\"\n", {}},
    };
    for (const auto& c : cases) {
        box.write("shells/probe", c.script, true);
        EXPECT_EQ(QCoro::waitFor(BrainLaunchPlan::loginPath(box.path("shells/probe"), env)), c.path) << c.why;
    }
    // A shell that cannot be started yields an empty list instead of an error.
    EXPECT_EQ(QCoro::waitFor(BrainLaunchPlan::loginPath(box.path("shells/missing"), env)), QStringList{});
}

TEST(BrainLaunchPlan, KillsALoginShellThatNeverEnds) {
    LaunchSandbox box;
    // The script prints valid markers and then hangs, so an empty result shows the shell was cut
    // off, not read.
    box.write("shells/stuck", "#!/bin/sh\nprintf '@@tallyport-path@@/x@@tallyport-path@@'\nexec sleep 30\n", true);
    // The wait runs on the event loop: a timer keeps ticking through it.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(100);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(QCoro::waitFor(BrainLaunchPlan::loginPath(box.path("shells/stuck"), {{"PATH", "/usr/bin:/bin"}})),
              QStringList{});
    // The probe's time limit is about 3 s. 2900 ms leaves room for timer slack.
    EXPECT_GE(clock.elapsed(), 2900);
    // Far below the shell's own 30 s: it was killed at its limit. A loaded machine delays ticks, so few are asked.
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_GE(ticks, 5);
}

TEST(BrainLaunchPlan, FailsInTheEngineDomain) {
    // Every launch failure uses domain app.ombrix.desktop.brain with code 1, and its description
    // is the message itself.
    const BrainError error = BrainLaunchPlan::failure("No executable Node runtime found");
    EXPECT_EQ(error.domain, "app.ombrix.desktop.brain");
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.localizedDescription(), "No executable Node runtime found");
    // unique drops empty entries and later duplicates, and keeps the order of each entry's first
    // appearance.
    EXPECT_EQ(BrainLaunchPlan::unique({"", "/a", "/b", "/a", "", "/c", "/b"}), (QStringList{"/a", "/b", "/c"}));
}

} // namespace
} // namespace ombrix
