#include "design/OmbTokens.h"
#include "support/TestSupport.h"
#include "tools/ui/KitFilmOnboarding.h"
#include "tools/ui/KitFilmPress.h"
#include "tools/ui/KitFilmStage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

namespace ombrix {
namespace {

// The films in the order they are reported, with the fewest moving frames each must show.
const struct {
    const char* name;
    int minimum;
} kFilms[] = {
    {"toast-scale", 12},        {"toast-opacity", 6},        {"press-in", 3},
    {"press-release", 12},      {"welcome-page-slide", 12},  {"welcome-page-opacity", 12},
    {"finale-icon-scale", 12},  {"finale-icon-drop", 12},    {"try-check-scale", 12},
};

// A clock the test steps: each moment comes as soon as it is asked for, once the event loop has handled what was
// queued, however long the machine took to draw the frame before it.
class SteppedClock final : public KitFilm::FilmClock {
public:
    double now() const override { return m_now; }
    void runUntil(double moment) override {
        // Stands for a machine that takes this long to draw each frame.
        std::this_thread::sleep_for(stall);
        m_now = std::max(m_now, moment);
        test::drainEvents();
    }

    std::chrono::milliseconds stall{0};

private:
    double m_now = 0;
};

// A report line's frames and longest gap.
struct Measures {
    int frames = 0;
    int duration = 0; // ms
    int gap = 0;      // ms
};

std::optional<Measures> measures(const QString& line) {
    static const QRegularExpression head(
        QStringLiteral("^film \\S+: (\\d+) frames in (\\d+) ms, longest gap (\\d+) ms, "));
    const auto match = head.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return Measures{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
}

// The same views, presses and measures as a user's run; only the clock is the test's, so the verdict is on what was
// drawn, not on how fast the machine drew it.
void expectPassing(const QList<KitFilm::Film>& films, qsizetype first) {
    for (qsizetype i = 0; i < films.size(); ++i) {
        const KitFilm::Film::Report report = films.at(i).report();
        SCOPED_TRACE(report.line.toStdString());
        EXPECT_EQ(films.at(i).name(), QString::fromLatin1(kFilms[first + i].name));
        EXPECT_TRUE(report.ok);
        const auto measured = measures(report.line);
        ASSERT_TRUE(measured);
        EXPECT_EQ(measured->gap, 17) << "one frame at 60 Hz between every two";
    }
}

TEST(KitFilmFilms, ThePillsPressIsJudgedAsDrawnHoweverLongEachFrameTakesToDraw) {
    SteppedClock clock;
    clock.stall = std::chrono::milliseconds(50); // three frames' time for each
    const QList<KitFilm::Film> films = KitFilm::press(clock);
    ASSERT_EQ(films.size(), 2);
    expectPassing(films, 2);
    // The button moves by the film's clock: it dips in the token's time, to the frame.
    const auto in = measures(films.first().report().line);
    ASSERT_TRUE(in);
    EXPECT_NEAR(in->duration, OmbTokens::Motion::pressDuration * 1000, 1000.0 / 60);
}

TEST(KitFilmFilms, TheWelcomeMotionsMatchTheirSpringsOnAClockTheTestSteps) {
    SteppedClock clock;
    const QList<KitFilm::Film> films = OnboardingFilm::films(clock);
    ASSERT_EQ(films.size(), 5);
    expectPassing(films, 4);
}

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
    ASSERT_EQ(lines.size(), qsizetype(std::size(kFilms))) << text.toStdString();
    const QRegularExpression comma(QStringLiteral("\\d,\\d"));
    bool failed = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(line.startsWith(QStringLiteral("film %1: ").arg(QLatin1String(kFilms[i].name))));
        EXPECT_FALSE(line.contains(comma));
        const auto measured = measures(line);
        ASSERT_TRUE(measured);
        const bool fails = line.endsWith(QStringLiteral(" FAIL"));
        failed = failed || fails;
        // The toast is drawn at exact times. The others are filmed in real time, as the run films them for a user:
        // a machine too busy to draw them some sixty times a second fails them on their count of frames or their
        // longest gap, and on nothing else (their shape holds however sparsely it is sampled).
        if (i < 2) {
            EXPECT_FALSE(fails);
        } else if (fails) {
            EXPECT_TRUE(measured->frames < kFilms[i].minimum || measured->gap > 100)
                << "the film fails on what was drawn, not on the machine's pace";
        }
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
