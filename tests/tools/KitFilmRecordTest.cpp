/*
 * Checks KitFilm's judgement of animations against fixed expectations: the exact report line and
 * pass flag for hand-built sample series, which frames count as moving, where a curve turns back,
 * the spring closed forms the kit animates by, and number formatting under a comma-decimal process
 * locale. Frames come from at60 on an even 60 Hz clock or from timed with explicit times.
 */
#include "tools/KitFilmRecord.h"
#include "design/OmbTokens.h"
#include "design/ToastAnimation.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cmath>
#include <locale>
#include <numbers>

namespace ombrix {
namespace {

using KitFilm::Film;
using KitFilm::Frame;

// Samples 1/60 s apart.
QList<Frame> at60(std::initializer_list<double> values) {
    // Each frame's time is the count already in the list divided by 60, so the third value sits at
    // 2/60 s, about 33 ms.
    QList<Frame> frames;
    for (double value : values)
        frames << Frame{double(frames.size()) / 60, value};
    return frames;
}

// For gaps other than 1/60 s, as in the gap and rounding cases below.
QList<Frame> timed(std::initializer_list<Frame> frames) { return QList<Frame>(frames); }

TEST(KitFilmReport, WritesOneLineInTheReportGrammar) {
    // `why` labels a failure through SCOPED_TRACE; `line` and `ok` are what the film's report must
    // give exactly.
    struct Case {
        const char* why;
        Film film;
        const char* line;
        bool ok;
    };
    const QString pressNote = QStringLiteral("80 ms to 0.97, the token's");
    // Worked numbers from these expectations: in rise, 1.004 and the last 1.0 lie within 0.01 of
    // the end and are dropped, leaving 5 of 7 frames over 4/60 s, shown as 66 ms, and 1.04 passes
    // the end by 0.04. In half, the 12.5 ms gap shows as 13 while the 24.9 ms span shows as 24. In
    // the second ring case the first swing is allowed 0.12 of the travel of 1.0 and the second
    // 0.12² = 0.0144, which 0.03 exceeds. The 0.1001 s gap prints as 100 ms yet fails, so the gap
    // is judged unrounded.
    const Case cases[] = {
        {"the falling press example",
         Film(QStringLiteral("press-in"), at60({1.0, 0.991, 0.98, 0.973, 0.97}), {}, 0.001, 0, 3, pressNote),
         "film press-in: 5 frames in 66 ms, longest gap 17 ms, one way, 80 ms to 0.97, the token's: "
         "1.000 0.991 0.980 0.973 0.970",
         true},
        {"a flat film is falling and has its first two frames moving",
         Film(QStringLiteral("flat"), at60({1, 1, 1, 1, 1}), {}, 0.01),
         "film flat: 2 frames in 16 ms, longest gap 17 ms, one way: 1.000 1.000 FAIL", false},
        {"frames settled within the tolerance are left out; the expected overshoot is stated",
         Film(QStringLiteral("rise"), at60({0, 0.5, 0.9, 1.04, 1.0, 1.004, 1.0}), {}, 0.01, 0.05, 3),
         "film rise: 5 frames in 66 ms, longest gap 17 ms, one way to the far point, then back, "
         "past the end 0.0400 (spring 0.0500): 0.000 0.500 0.900 1.040 1.000",
         true},
        {"an overshoot beyond spring and tolerance fails; the model is compared over every frame",
         Film(QStringLiteral("over"), at60({0, 0.5, 1.2, 1.0, 1.0}), {0, 0.5, 1.0, 1.0, 0.9, 7}, 0.01, 0.05, 3),
         "film over: 4 frames in 50 ms, longest gap 17 ms, one way to the far point, then back, "
         "past the end 0.2000 (spring 0.0500), off the model 0.2000 at most: 0.000 0.500 1.200 1.000 FAIL",
         false},
        {"a rising curve that dips by exactly the tolerance still goes one way",
         Film(QStringLiteral("dip"), at60({0, 2, 1.75, 4}), {}, 0.25, 0, 3),
         "film dip: 4 frames in 50 ms, longest gap 17 ms, one way: 0.000 2.000 1.750 4.000", true},
        {"a dip by more than the tolerance turns back",
         Film(QStringLiteral("dip"), at60({0, 2, 1.5, 4}), {}, 0.25, 0, 3),
         "film dip: 4 frames in 50 ms, longest gap 17 ms, turns back: 0.000 2.000 1.500 4.000 FAIL", false},
        {"after the far point a rising curve may not climb again",
         Film(QStringLiteral("climb"), at60({0, 1.3, 1.1, 1.2, 1.0}), {}, 0.01, 0.5, 3),
         "film climb: 5 frames in 66 ms, longest gap 17 ms, turns back, past the end 0.3000 (spring 0.5000): "
         "0.000 1.300 1.100 1.200 1.000 FAIL",
         false},
        {"a peak reached twice counts at its first position",
         Film(QStringLiteral("twice"), at60({0, 1.1, 1.1, 1.0}), {}, 0.01, 0.2, 3),
         "film twice: 4 frames in 50 ms, longest gap 17 ms, one way to the far point, then back, "
         "past the end 0.1000 (spring 0.2000): 0.000 1.100 1.100 1.000",
         true},
        {"a gap of exactly 0.1 s passes",
         Film(QStringLiteral("gap"), timed({{0, 0}, {0.1, 0.5}, {0.11, 1}}), {}, 0.01, 0, 3),
         "film gap: 3 frames in 110 ms, longest gap 100 ms, one way: 0.000 0.500 1.000", true},
        {"a gap of 0.1001 s fails although the shape is perfect",
         Film(QStringLiteral("gap"), timed({{0, 0}, {0.1001, 0.5}, {0.11, 1}}), {}, 0.01, 0, 3),
         "film gap: 3 frames in 110 ms, longest gap 100 ms, one way: 0.000 0.500 1.000 FAIL", false},
        {"halves of a millisecond round away from zero, the duration is truncated",
         Film(QStringLiteral("half"), timed({{0, 0}, {0.0125, 0.5}, {0.0249, 1}}), {}, 0.01, 0, 3),
         "film half: 3 frames in 24 ms, longest gap 13 ms, one way: 0.000 0.500 1.000", true},
        {"a single frame is not drawn", Film(QStringLiteral("one"), at60({1}), {}, 0.01, 0, 0), "film one: not drawn",
         false},
        {"no frames are not drawn", Film(QStringLiteral("none"), {}, {1, 2}, 0.01, 0, 0, QStringLiteral("n")),
         "film none: not drawn", false},
        {"a ringing film within its envelope",
         Film(QStringLiteral("ring"), at60({0, 0.6, 1.1, 0.995, 1.005, 1.0}), {}, 0.01, 0.12, 3, std::nullopt, true),
         "film ring: 4 frames in 50 ms, longest gap 17 ms, rings, 0.1000 off the end (spring 0.1200): "
         "0.000 0.600 1.100 0.995",
         true},
        {"the second swing has only travel × r² as allowance",
         Film(QStringLiteral("ring"), at60({0, 0.6, 1.1, 0.97, 1.005, 1.0}), {}, 0.01, 0.12, 3, std::nullopt, true),
         "film ring: 5 frames in 66 ms, longest gap 17 ms, rings, 0.1000 off the end (spring 0.1200), "
         "0.0300 off the end (spring 0.0144): 0.000 0.600 1.100 0.970 1.005 FAIL",
         false},
        {"a ringing film without turning points goes on to its values; the model plays no part",
         Film(QStringLiteral("calm"), at60({0, 0.5, 1.0}), {9, 9, 9}, 0.01, 0.12, 3, std::nullopt, true),
         "film calm: 3 frames in 33 ms, longest gap 17 ms, rings, : 0.000 0.500 1.000", true},
        {"a flat ringing film allows only the tolerance",
         Film(QStringLiteral("flat"), at60({1, 1.05, 0.98, 1.0}), {}, 0.01, 0.12, 3, QStringLiteral("still"), true),
         "film flat: 4 frames in 50 ms, longest gap 17 ms, rings, 0.0500 off the end (spring 0.0000), "
         "0.0200 off the end (spring 0.0000), still: 1.000 1.050 0.980 1.000 FAIL",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Film::Report report = c.film.report();
        EXPECT_EQ(report.line.toStdString(), c.line);
        EXPECT_EQ(report.ok, c.ok);
    }
}

// All four values lie within 0.01 of the final 1.0, yet the first two frames are still kept as
// moving.
TEST(KitFilmReport, FramesWithinTheToleranceFromTheStartLeaveTheFirstTwoMoving) {
    const Film film(QStringLiteral("still"), at60({1.001, 1.0, 0.999, 1.0}), {}, 0.01);
    ASSERT_EQ(film.moving().size(), 2u);
    EXPECT_EQ(film.moving()[1], (Frame{1.0 / 60, 1.0}));
    // Settling on the last frame exactly keeps every frame moving.
    EXPECT_EQ(Film(QStringLiteral("late"), at60({0, 0.5, 0.8, 1.0}), {}, 0.01).moving().size(), 4u);
    // The fields the run changes after creation take part in the judgement.
    Film changed(QStringLiteral("late"), at60({0, 0.5, 0.8, 1.0}), {}, 0.01);
    // The same four frames fail with the default minimum and pass once minimum is 4.
    EXPECT_FALSE(changed.report().ok);
    changed.minimum = 4;
    EXPECT_TRUE(changed.report().ok);
}

TEST(KitFilmTurns, KeepsTheAnchorsWhereTheCurveTurnsBack) {
    struct Case {
        QList<double> values;
        double tolerance;
        QList<double> turns;
    };
    // In {0, 1, 0.5, 0.8, 0.7, 0.75} each reversal larger than 0.01 records the anchor where the
    // direction changed, giving 1, 0.5, 0.8 and 0.7; the final 0.75 is no turn. In the first case
    // the 0.001 step back is ignored, so only 1.2 turns.
    const Case cases[] = {
        {{0, 1, 0.999, 1.2, 0.5}, 0.01, {1.2}},
        {{}, 0.01, {}},
        {{3}, 0.01, {}},
        {{0, 1, 0.5, 0.8, 0.7, 0.75}, 0.01, {1, 0.5, 0.8, 0.7}},
        // Small steps that continue the direction move the anchor; small steps back are ignored.
        {{0, 0.005, 0.01, 0.015, 0.012, 0.014}, 0.01, {}},
        {{1, 1.005, 1.004}, 0.01, {}},
    };
    for (const Case& c : cases) {
        const QList<double> turns =
            Film::turns(std::span<const double>(c.values.constData(), size_t(c.values.size())), c.tolerance);
        EXPECT_EQ(turns, c.turns);
    }
}

TEST(KitFilmSpring, ClosedFormsAreTheOnesTheKitAnimatesBy) {
    const OmbSpring half(10, 0.5);
    // At t = 0, and before it, the whole distance remains.
    EXPECT_EQ(KitFilm::remaining(half, 0), 1);
    EXPECT_EQ(KitFilm::remaining(half, -1), 1);
    EXPECT_NEAR(KitFilm::remaining(half, 5), 0, 1e-9);
    for (double t : {0.01, 0.1, 0.3, 0.7})
        EXPECT_EQ(KitFilm::remaining(OmbTokens::Motion::arrival, t), springRemaining(OmbTokens::Motion::arrival, t));
    EXPECT_NEAR(KitFilm::overshoot(half), 0.163, 0.0005);
    // The first peak of the closed form lies exactly one overshoot past the target.
    const OmbSpring& success = OmbTokens::Motion::success;
    // π / (ω√(1−ζ²)) is half the damped period, where an underdamped spring reaches its first
    // extreme; remaining is negative there because the value is past the target.
    const double peak = std::numbers::pi / (success.omega * std::sqrt(1 - success.zeta * success.zeta));
    EXPECT_NEAR(-KitFilm::remaining(success, peak), KitFilm::overshoot(success), 1e-12);
}

// A numeric facet with a comma, as French readers write decimals.
struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(KitFilmNumbers, WriteAPointWhateverTheProcessLocale) {
    // Installs a global C++ locale with a comma decimal point and keeps the previous one to put
    // back at the end.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string cBefore = std::setlocale(LC_ALL, nullptr);
    // Where the machine has a French locale, the C library takes it too.
    std::setlocale(LC_ALL, "fr_FR.UTF-8");
    // Qt's default locale becomes French as well, so all three locale layers would write a comma.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));

    EXPECT_EQ(KitFilm::fixed(0.97, 3), QStringLiteral("0.970"));
    EXPECT_EQ(KitFilm::fixed(1234.56789, 4), QStringLiteral("1234.5679"));
    // A negative value that rounds to zero keeps its minus sign.
    EXPECT_EQ(KitFilm::fixed(-0.0004, 3), QStringLiteral("-0.000"));
    EXPECT_EQ(KitFilm::shortest(OmbTokens::Motion::pressScale), QStringLiteral("0.97"));
    // shortest gives the fewest digits that read back to the same double, here 17 significant
    // digits for 0.1 + 0.2.
    EXPECT_EQ(KitFilm::shortest(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(Film(QStringLiteral("fr"), at60({0, 0.25, 0.5}), {}, 0.01, 0.5, 3).report().line,
              QStringLiteral("film fr: 3 frames in 33 ms, longest gap 17 ms, one way, past the end 0.0000 "
                             "(spring 0.5000): 0.000 0.250 0.500"));

    // Restores the three locales in reverse order; the checks above are EXPECT, not ASSERT, so a
    // failure still reaches this.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, cBefore.c_str());
    std::locale::global(before);
}

} // namespace
} // namespace ombrix
