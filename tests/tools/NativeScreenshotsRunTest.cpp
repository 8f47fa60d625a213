#include "foundation/NativeFlowError.h"
#include "support/TestSupport.h"
#include "tools/ui/NativeScreenshots.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// Far beyond what a pass takes on the busiest machine CI runs on.
constexpr int kHangSeconds = 240;

// The fixture folder copied, so that a test may add or spoil a file beside the state file.
QString copyFixtures(const QTemporaryDir& into, const QStringList& names) {
    for (const QString& name : names)
        QFile::copy(test::fixturePath(QStringLiteral("design/") + name), into.filePath(name));
    return into.filePath(QStringLiteral("state.json"));
}

TEST(NativeScreenshotsRun, TheProgramDrawsEveryScreenOfOnePassHeadless) {
    QTemporaryDir output;
    const QString folder = output.filePath(QStringLiteral("shots/nested"));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No display at all: the output must not depend on one.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // A user's pass has a minute; a sanitized build on two loaded cores can take longer than that, and what is checked
    // here is what is drawn, not how fast: the pass may take as long as only a hang would.
    environment.insert(QStringLiteral("OMBRIX_SHOT_BUDGET"), QString::number(kHangSeconds));
    program.setProcessEnvironment(environment);
    program.start(test::tallyportPath(),
                  {QStringLiteral("--render-state"), test::fixturePath("design/state.json"), QStringLiteral("--output"),
                   folder, QStringLiteral("--appearance"), QStringLiteral("dark")});
    ASSERT_TRUE(program.waitForFinished(int(kHangSeconds + 30) * 1000));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    ASSERT_EQ(program.exitCode(), 0) << err.toStdString();

    QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeLast(), "Native design views rendered without network or screen recording");

    const QStringList expected = {"home", "agent", "account", "settings", "add", "computers", "sessions", "ready",
                                  "account-blocked", "account-unknown", "login-start", "login", "login-code",
                                  "login-done", "login-error", "link", "link-done", "link-waiting", "link-expired",
                                  "link-error", "link-partial", "move-plan", "move-refused", "move-running",
                                  "move-done", "move-ordered", "move-partial",
                                  // The variants in the order of their names, whatever their order in the file.
                                  "agent-busy", "home-exhausted", "login-return", "move-follow-up", "initial-error",
                                  "empty", "account-error", "menubar"};
    // After the toasts come the tool renders, each with its own lines; the onboarding and the gallery end the pass.
    const QStringList closing = {"onboarding-hello",
                                 "onboarding-ready",
                                 "onboarding-ready-starting",
                                 "onboarding-ready-failed",
                                 "onboarding-ready-empty",
                                 "onboarding-ready-done",
                                 "onboarding-try",
                                 "onboarding-try-hint",
                                 "onboarding-try-seen",
                                 "onboarding-done-burst",
                                 "onboarding-done",
                                 "kit-hero",
                                 "kit-brand",
                                 "kit-buttons",
                                 "kit-steps",
                                 "kit-menu"};
    const QDir written(folder);
    // Every render line ends with the size of the file it wrote, in pixels, whatever the picture's usual size.
    const QRegularExpression sized(QStringLiteral("^render (\\S+) .*size=(\\d+)x(\\d+)$"));
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("render ")))
            continue;
        const auto match = sized.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        EXPECT_EQ(QImage(written.filePath(match.captured(1))).size(),
                  QSize(match.captured(2).toInt(), match.captured(3).toInt()))
            << line.toStdString();
    }
    qsizetype toasts = -1;
    for (qsizetype i = 0; i < lines.size() && toasts < 0; ++i)
        if (lines[i].startsWith(QStringLiteral("render toasts-dark.png toasts=8 size=")))
            toasts = i;
    ASSERT_EQ(toasts, expected.size()) << lines.join('\n').toStdString();
    ASSERT_GE(lines.size(), toasts + 1 + closing.size());
    const QStringList tail = lines.mid(lines.size() - closing.size());
    const QRegularExpression framed(QStringLiteral("^render (\\S+) frame=(\\d+)x(\\d+) size=\\d+x\\d+$"));
    for (qsizetype i = 0; i < closing.size(); ++i) {
        const auto match = framed.match(tail[i]);
        ASSERT_TRUE(match.hasMatch()) << tail[i].toStdString();
        EXPECT_EQ(match.captured(1), closing[i] + "-dark.png");
    }
    const QRegularExpression render(QStringLiteral("^render (\\S+) frame=(\\d+) expected=(\\d+) size=\\d+x\\d+$"));
    QMap<QString, int> heights;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const auto match = render.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(match.captured(1), expected[i] + "-dark.png");
        EXPECT_EQ(match.captured(2), match.captured(3)) << lines[i].toStdString();
        const int height = match.captured(3).toInt();
        EXPECT_GE(height, 180) << lines[i].toStdString();
        EXPECT_LE(height, 720) << lines[i].toStdString();
        heights.insert(expected[i], height);
    }
    EXPECT_EQ(heights.value("initial-error"), 300) << "drawn without fitting";
    EXPECT_EQ(heights.value("menubar"), 330);

    const QStringList files = written.entryList(QDir::Files);
    for (const QString& name : expected)
        EXPECT_TRUE(files.contains(name + "-dark.png")) << name.toStdString();
    for (const QString& name : closing)
        EXPECT_TRUE(files.contains(name + "-dark.png")) << name.toStdString();
    EXPECT_TRUE(written.entryList({"*-light.png"}, QDir::Files).isEmpty());
    for (const QString& name : {QStringLiteral("home"), QStringLiteral("move-plan"), QStringLiteral("empty")}) {
        const QImage image(written.filePath(name + "-dark.png"));
        EXPECT_EQ(image.size(), QSize(840, 2 * heights.value(name))) << name.toStdString();
    }
    EXPECT_EQ(QImage(written.filePath("menubar-dark.png")).size(), QSize(840, 660));
    // The overdue reminder is wider than 840 pixels: the sheet takes its width.
    const QImage sheet(written.filePath("toasts-dark.png"));
    EXPECT_GT(sheet.width(), 840);
    EXPECT_EQ(sheet.height(), 1200);
}

TEST(NativeScreenshotsRun, APictureThatCannotBeWrittenEndsTheRunAfterItsLine) {
    // The pictures are written while the next render settles; the run still ends at the first one that fails,
    // with the same lines and files as if each were written in turn.
    QTemporaryDir output;
    const QDir folder(output.path());
    ASSERT_TRUE(folder.mkdir("agent-dark.png")); // a folder stands where the second picture goes
    testing::internal::CaptureStdout();
    QString failure;
    try {
        NativeScreenshots::run(test::fixturePath("design/state.json"), output.path(), QStringLiteral("dark"));
    } catch (const NativeFlowError& error) {
        failure = error.message;
    }
    const QStringList lines =
        QString::fromUtf8(testing::internal::GetCapturedStdout()).split(u'\n', Qt::SkipEmptyParts);

    EXPECT_TRUE(failure.contains("agent-dark.png")) << failure.toStdString();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("render home-dark.png ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("render agent-dark.png ")) << lines[1].toStdString();
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList{"home-dark.png"});
}

TEST(NativeScreenshotsRun, NothingIsDrawnWhenTheInputsDoNotRead) {
    QTemporaryDir fixtures;
    const QString state = copyFixtures(fixtures, {"state.json"});
    const auto failure = [](const QString& stateFile, const QString& output) -> QString {
        try {
            NativeScreenshots::run(stateFile, output, QStringLiteral("light"));
        } catch (const NativeFlowError& error) {
            return error.message;
        }
        return {};
    };

    // A missing state file: no output folder either.
    const QString none = fixtures.filePath("none");
    EXPECT_FALSE(failure(fixtures.filePath("absent.json"), none).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(none));

    struct Case {
        const char* name;
        QString file;
        QByteArray bytes;
        QString mentions;
    };
    const QByteArray page = test::readFixture("design/state.json");
    const std::vector<Case> cases = {
        {"a variant leaving the folder", "variants.json", "{\"../../escape\": " + page + "}", "../../escape"},
        {"a variant named by a dot", "variants.json", "{\".\": " + page + "}", "\".\""},
        {"a machine without its waiting report", "machine.json",
         "{\"agents\": " + test::readFixture("design/agents.json") + "}", "machine.json"},
        {"agents that do not read", "agents.json", "[1, 2]", "agents.json"},
    };
    for (const Case& c : cases) {
        QFile::remove(fixtures.filePath("variants.json"));
        QFile::remove(fixtures.filePath("machine.json"));
        QFile::remove(fixtures.filePath("agents.json"));
        QFile file(fixtures.filePath(c.file));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        const QString out = fixtures.filePath(QStringLiteral("out-%1").arg(c.file));
        const QString message = failure(state, out);
        EXPECT_TRUE(message.contains(c.mentions)) << c.name << ": " << message.toStdString();
        EXPECT_TRUE(QDir(out).exists()) << c.name;
        EXPECT_TRUE(QDir(out).isEmpty()) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(fixtures.filePath("escape")));
}

} // namespace
} // namespace ombrix
