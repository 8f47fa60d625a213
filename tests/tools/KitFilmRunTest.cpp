#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

namespace ombrix {
namespace {

// The real program films in real time: it runs only in its own CTest entry, alone, where this variable is set.
constexpr char kSerialRun[] = "OMBRIX_FILM_RUN";

struct Outcome {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Outcome film(const QString& output, const QProcessEnvironment& environment) {
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(test::tallyportPath(), {QStringLiteral("--film-kit"), output});
    Outcome outcome;
    if (!program.waitForFinished(120'000)) {
        program.kill();
        program.waitForFinished();
        ADD_FAILURE() << "the film run did not end within two minutes";
        return outcome;
    }
    outcome.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    outcome.out = program.readAllStandardOutput();
    outcome.err = program.readAllStandardError();
    return outcome;
}

// A French locale, compiled into the build tree when the machine has its sources but not the locale itself.
QProcessEnvironment french() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("fr_FR.UTF-8"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("fr_FR.UTF-8"));
    const QString locales = test::outputPath(QStringLiteral("kit-film-locales"));
    if (!QFileInfo::exists(locales + QStringLiteral("/fr_FR.UTF-8/LC_NUMERIC"))) {
        QDir().mkpath(locales);
        QProcess::execute(QStringLiteral("localedef"),
                          {QStringLiteral("-i"), QStringLiteral("fr_FR"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                           locales + QStringLiteral("/fr_FR.UTF-8")});
    }
    if (QFileInfo::exists(locales + QStringLiteral("/fr_FR.UTF-8/LC_NUMERIC")))
        environment.insert(QStringLiteral("LOCPATH"), locales);
    return environment;
}

TEST(KitFilmRun, FilmsEveryMotionUnderAFrenchLocaleAndReportsIt) {
    if (qEnvironmentVariableIsEmpty(kSerialRun))
        GTEST_SKIP() << "runs alone in the tools_film entry";
    const QString output = test::outputPath(QStringLiteral("kit-film"));
    QDir(output).removeRecursively();
    // An existing folder is used as it is and the report in it replaced.
    ASSERT_TRUE(QDir().mkpath(output));
    QFile stale(output + QStringLiteral("/film.txt"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale\n");
    stale.close();

    const QProcessEnvironment environment = french();
    const Outcome outcome = film(output, environment);
    QFile report(output + QStringLiteral("/film.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    EXPECT_EQ(outcome.out, text);
    ASSERT_TRUE(text.endsWith('\n'));

    const QStringList lines = QString::fromUtf8(text.chopped(1)).split(u'\n');
    const QStringList names = {
        QStringLiteral("toast-scale"),        QStringLiteral("toast-opacity"),
        QStringLiteral("press-in"),           QStringLiteral("press-release"),
        QStringLiteral("welcome-page-slide"), QStringLiteral("welcome-page-opacity"),
        QStringLiteral("finale-icon-scale"),  QStringLiteral("finale-icon-drop"),
        QStringLiteral("try-check-scale"),
    };
    ASSERT_EQ(lines.size(), names.size()) << text.toStdString();
    const QRegularExpression comma(QStringLiteral("\\d,\\d"));
    bool failed = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines.at(i).toStdString());
        EXPECT_TRUE(lines.at(i).startsWith(QStringLiteral("film ") + names.at(i) + QStringLiteral(": ")));
        EXPECT_FALSE(lines.at(i).contains(comma));
        EXPECT_FALSE(lines.at(i).endsWith(QStringLiteral(" FAIL")));
        failed = failed || lines.at(i).endsWith(QStringLiteral(" FAIL"));
    }
    EXPECT_EQ(outcome.status, failed ? 1 : 0) << outcome.err.toStdString();
    EXPECT_TRUE(lines.at(2).contains(QStringLiteral(", 80 ms to 0.97, the token's: ")));

    // The strip: one column of cells, each the toast at twice its size, at most fourteen of them.
    const QImage strip(output + QStringLiteral("/kit-film-toast.png"));
    ASSERT_FALSE(strip.isNull());
    EXPECT_GT(strip.width(), 2 * 52);
    EXPECT_LE(strip.height(), 14 * 2 * (52 + 52));
}

TEST(KitFilmRun, AFolderThatCannotBeMadeEndsTheRunBeforeAnyFilm) {
    const QString blocker = test::outputPath(QStringLiteral("kit-film-blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Outcome outcome = film(blocker + QStringLiteral("/films"), environment);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.out.isEmpty());
    // The file system's error, on a line of its own (Qt may have warned before it).
    EXPECT_TRUE(
        QString::fromUtf8(outcome.err).split(u'\n').contains(blocker + QStringLiteral("/films: Not a directory")))
        << outcome.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(blocker + QStringLiteral("/films/film.txt")));
}

} // namespace
} // namespace ombrix
