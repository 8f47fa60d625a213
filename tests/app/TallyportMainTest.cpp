#include "app/ui/TallyportMain.h"
#include "app/front/LaunchFront.h"
#include "foundation/NativeFlowError.h"
#include "platform/Bundle.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// Records which tool ran with what, and answers as the case asks.
struct ModeRun {
    // Each tool call adds one line in call order, so a case can compare the whole sequence, or an
    // empty one when no tool ran.
    QStringList calls;
    QString out;
    QString err;
    // Stays -1 only if run never returned.
    int status = -1;
};

// filmPasses is what the film tool returns; toolThrows makes the screenshot and film tools throw
// NativeFlowError after recording their call.
ModeRun runWith(const QStringList& arguments, bool filmPasses = true, bool toolThrows = false) {
    ModeRun run;
    TallyportMain::Tools tools;
    // A fixed version, so the version test can expect exactly "ombrix 1.2.3".
    tools.runningVersion = [] { return QStringLiteral("1.2.3"); };
    tools.postCapture = [&](const QString& path) { run.calls << "capture " + path; };
    tools.screenshots = [&](const QString& state, const QString& output, const std::optional<QString>& appearance) {
        // A missing appearance is shown as "-", so a case can tell an absent or empty --appearance
        // from a given one.
        run.calls << "shots " + state + " " + output + " " + appearance.value_or("-");
        if (toolThrows)
            throw NativeFlowError("State file unreadable");
    };
    tools.film = [&](const QString& output) {
        run.calls << "film " + output;
        if (toolThrows)
            throw NativeFlowError("Film failed to render");
        // Returning false lets a film run fail without throwing, which the failure test expects to
        // give status 1 with nothing on err.
        return filmPasses;
    };
    tools.application = [&] {
        run.calls << "app";
        return 0;
    };
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.status = TallyportMain::run(arguments, tools, out, err);
    return run;
}

TEST(TallyportMain, ModesAndTheirExitStatuses) {
    // A relative --film-kit path is expected to come back joined to this directory, as in "rel"
    // becoming cwd + "/rel".
    const QString cwd = QDir::currentPath();
    struct Case {
        QStringList arguments;
        QStringList calls;
        int status;
    };
    // --version wins over any mode; capture or state with no usable value falls back to the app;
    // the film kit wins over a state without output; a flag standing where a value belongs is
    // taken as that value; the first --film-kit counts; flag forms that differ in case, take "="
    // or use a single dash are not recognised.
    const Case cases[] = {
        {{"tallyport"}, {"app"}, 0},
        {{"tallyport", "--film-kit", "/d", "--version"}, {}, 0},
        {{"tallyport", "--capture-view"}, {"app"}, 0},
        {{"tallyport", "--capture-view", "/tmp/a.png", "--render-state", "s", "--output", "o"},
         {"capture /tmp/a.png"},
         0},
        {{"tallyport", "--render-state", "s.json"}, {"app"}, 0},
        {{"tallyport", "--render-state", "s.json", "--film-kit", "/films"}, {"film /films"}, 0},
        {{"tallyport", "--output", "o", "--render-state", "s"}, {"shots s o -"}, 0},
        {{"tallyport", "--render-state", "s", "--output", "o", "--appearance"}, {"shots s o -"}, 0},
        {{"tallyport", "--render-state", "s", "--output", "o", "--appearance", "dark"}, {"shots s o dark"}, 0},
        {{"tallyport", "--render-state", "--output", "o"}, {"shots --output o -"}, 0},
        {{"tallyport", "--film-kit", "/a", "--film-kit", "/b"}, {"film /a"}, 0},
        {{"tallyport", "--film-kit", "rel"}, {"film " + cwd + "/rel"}, 0},
        {{"tallyport", "--VERSION", "--version=1", "-version"}, {"app"}, 0},
        {{"tallyport", "--film-kit"}, {"app"}, 0},
    };
    for (const auto& c : cases) {
        const ModeRun run = runWith(c.arguments);
        EXPECT_EQ(run.calls, c.calls) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.isEmpty());
        // The launcher reads them alike: it asks a running instance exactly when the program would start.
        std::vector<QByteArray> bytes;
        // bytes owns the storage that argv points into, so it must outlive the asksForApplication
        // call.
        for (const QString& argument : c.arguments)
            bytes.push_back(argument.toLocal8Bit());
        std::vector<const char*> argv;
        for (const QByteArray& argument : bytes)
            argv.push_back(argument.constData());
        // The launcher should ask for the application exactly when the run recorded nothing but
        // "app".
        EXPECT_EQ(LaunchFront::asksForApplication(int(argv.size()), argv.data()), c.calls == QStringList{"app"})
            << c.arguments.join(' ').toStdString();
    }
}

TEST(TallyportMain, TheLauncherReadsTheBundleIdentifierAsTheProgramDoes) {
    QTemporaryDir bundle;
    ASSERT_TRUE(bundle.isValid());
    const QString info = bundle.filePath(QStringLiteral("Info.json"));
    // The cases cover duplicate keys, non-string values, escaped non-ASCII text, a missing key, an
    // array at the top, cut-off JSON, an empty file and no file.
    const char* const cases[] = {
        R"({"CFBundleIdentifier": "app.ombrix.desktop", "CFBundleShortVersionString": "1.0"})",
        R"({"CFBundleIdentifier": "first", "CFBundleIdentifier": "last"})",
        R"({"CFBundleIdentifier": "text", "CFBundleIdentifier": 7})",
        R"({"CFBundleIdentifier": 7, "CFBundleIdentifier": "text again"})",
        R"({"CFBundleIdentifier": "caf\u00e9 \ud83d\ude00"})",
        R"({"CFBundleShortVersionString": "1.0"})",
        R"(["CFBundleIdentifier", "app.ombrix.desktop"])",
        R"({"CFBundleIdentifier": "unfinished")",
        "",
        nullptr, // no file at all
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text ? text : "no file");
        // Cleared before each case, so that the no-file case really has no file left by an earlier
        // one.
        QFile::remove(info);
        if (text) {
            QFile file(info);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        const std::optional<QString> program = Bundle(bundle.path()).identifier();
        const std::optional<std::string> launcher = LaunchFront::bundleIdentifier(info.toStdString());
        // An assertion rather than an expectation, so the case stops before *launcher is read when
        // only one side has a value.
        ASSERT_EQ(launcher.has_value(), program.has_value());
        if (program) {
            EXPECT_EQ(QString::fromStdString(*launcher), *program);
        }
    }
}

TEST(TallyportMain, VersionLine) {
    // The version is printed even though --film-kit comes first, and no tool runs.
    const ModeRun run = runWith({"tallyport", "--film-kit", "/d", "--version"});
    EXPECT_EQ(run.out, "ombrix 1.2.3\n");
}

TEST(TallyportMain, FailuresExitOneWithOneLine) {
    // A film that reports failure gives status 1 with an empty err; a thrown NativeFlowError gives
    // status 1 and its message on one line.
    EXPECT_EQ(runWith({"t", "--film-kit", "/d"}, /*filmPasses=*/false).status, 1);
    EXPECT_TRUE(runWith({"t", "--film-kit", "/d"}, false).err.isEmpty());

    const ModeRun film = runWith({"t", "--film-kit", "/d"}, true, /*toolThrows=*/true);
    EXPECT_EQ(film.status, 1);
    EXPECT_EQ(film.err, "Film failed to render\n");

    const ModeRun shots = runWith({"t", "--render-state", "s", "--output", "o"}, true, true);
    EXPECT_EQ(shots.status, 1);
    EXPECT_EQ(shots.err, "State file unreadable\n");
}

TEST(TallyportMain, RealProgramAnswersVersionWithoutAnyDisplay) {
    QProcess program;
    // With the display variables removed, a version request must still answer, so it is handled
    // before anything needs a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    program.setProcessEnvironment(environment);
    program.start(test::tallyportPath(), {"--render-state", "s", "--version"});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
    // OMBRIX_TEST_VERSION is the build's version, since the real program's running version is used
    // here.
    EXPECT_EQ(program.readAllStandardOutput(), QByteArray("ombrix " OMBRIX_TEST_VERSION "\n"));
}

TEST(TallyportMain, RealProgramReportsAToolFailureAsAnError) {
    // A film folder that cannot be made: a regular file stands where its parent should be.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QFile blocker(scratch.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(environment);
    // The film folder's parent is a regular file, so the real film tool fails and the program
    // should exit 1 with a non-empty error text ending in a newline.
    program.start(test::tallyportPath(), {"--film-kit", scratch.filePath("blocker/films")});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 1);
    const QByteArray err = program.readAllStandardError();
    EXPECT_TRUE(err.endsWith('\n'));
    EXPECT_FALSE(err.trimmed().isEmpty());
}

} // namespace
} // namespace ombrix
