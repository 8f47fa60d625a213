#include "tools/KitFilmShot.h"
#include "design/OmbTokens.h"
#include "lifecycle/OnboardingMotion.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

namespace ombrix {
namespace {

using KitFilm::Frame;
using OnboardingFilm::Recording;
using OnboardingFilm::Shot;

// A transparent picture with black rectangles of the given alpha.
QImage picture(QSize size, const QList<std::pair<QRect, int>>& rects) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const auto& [rect, alpha] : rects)
        painter.fillRect(rect, QColor(0, 0, 0, alpha));
    return image;
}

QList<double> valuesOf(const QList<Frame>& frames) {
    QList<double> values;
    for (const Frame& frame : frames)
        values << frame.value;
    return values;
}

QList<double> timesOf(const QList<Frame>& frames) {
    QList<double> times;
    for (const Frame& frame : frames)
        times << frame.time;
    return times;
}

TEST(KitFilmShot, KeepsTheAlphaOfAPictureAndItsScale) {
    const Shot empty = OnboardingFilm::shotOf(QImage(), 10);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    EXPECT_EQ(empty.scale, 1);
    EXPECT_TRUE(empty.alpha.isEmpty());
    EXPECT_EQ(OnboardingFilm::centre(empty, 0), 0);

    const Shot shot = OnboardingFilm::shotOf(picture({4, 2}, {{{1, 0, 1, 1}, 255}, {{3, 0, 1, 1}, 51}}), 2);
    EXPECT_EQ(shot.width, 4);
    EXPECT_EQ(shot.height, 2);
    EXPECT_EQ(shot.scale, 2);
    EXPECT_EQ(shot.alpha, QByteArray("\x00\xff\x00\x33\x00\x00\x00\x00", 8));
    // (1 × 1 + 0.2 × 3) / 1.2
    EXPECT_NEAR(OnboardingFilm::centre(shot, 0), 1.6 / 1.2, 1e-12);
    EXPECT_EQ(OnboardingFilm::centre(shot, 1), 0);
    EXPECT_EQ(OnboardingFilm::centre(shot, 2), 0);
    // A view narrower than a point still divides by one.
    EXPECT_EQ(OnboardingFilm::shotOf(picture({4, 2}, {}), 0.5).scale, 4);
}

TEST(KitFilmShot, PageFilmsMeasureTheRestRowOfEveryShot) {
    // A 40 × 10 page at scale 2: a bar 8 pixels wide on rows 4 and 5 that slides left into place while it fades in.
    struct Step {
        int x;
        int alpha;
        int rows; // first row of the bar
    };
    const Step steps[] = {{30, 5, 4}, {20, 128, 4}, {14, 255, 2}, {16, 255, 4}};
    Recording recording;
    for (const Step& step : steps)
        recording << std::pair{
            recording.size() / 60.0,
            OnboardingFilm::shotOf(picture({40, 10}, {{{step.x, step.rows, 8, 2}, step.alpha}}), 20)};
    const QList<KitFilm::Film> films = OnboardingFilm::pageFilms(recording);
    ASSERT_EQ(films.size(), 2);
    EXPECT_EQ(films.at(0).name(), QStringLiteral("welcome-page-slide"));
    EXPECT_EQ(films.at(1).name(), QStringLiteral("welcome-page-opacity"));
    // Row 5 is measured throughout: the third shot's bar lies above it.
    EXPECT_EQ(valuesOf(films.at(1).frames), (QList<double>{5 / 255.0, 128 / 255.0, 0, 1}));
    // The faint first shot and the empty row of the third count in the opacity film only; offsets are in points.
    EXPECT_EQ(timesOf(films.at(0).frames), (QList<double>{1 / 60.0, 3 / 60.0}));
    EXPECT_EQ(valuesOf(films.at(0).frames), (QList<double>{2, 0}));
    EXPECT_EQ(films.at(0).tolerance(), 0.25);
    EXPECT_EQ(films.at(0).note, QStringLiteral("24 pt to its place, on the step's spring"));
    EXPECT_NEAR(films.at(0).overshoot, 24 * KitFilm::overshoot(OmbTokens::Motion::step), 1e-12);
    EXPECT_EQ(films.at(1).tolerance(), 0.01);
    EXPECT_FALSE(films.at(1).rings);
}

TEST(KitFilmShot, IconFilmsWeighOnlyPixelsMoreThanHalfOpaque) {
    // Squares that grow and rise into place, each over a faint glow that weighs nothing.
    const QRect steps[] = {{8, 14, 4, 4}, {6, 6, 8, 8}};
    const QRect rest(6, 8, 8, 8);
    Recording recording;
    for (const QRect& square : steps)
        recording << std::pair{recording.size() / 60.0,
                               OnboardingFilm::shotOf(picture({20, 24}, {{{0, 0, 20, 24}, 100}, {square, 255}}), 10)};
    recording << std::pair{2 / 60.0, OnboardingFilm::shotOf(picture({20, 24}, {{rest, 255}}), 10)};
    const QList<KitFilm::Film> films = OnboardingFilm::iconFilms(recording);
    ASSERT_EQ(films.size(), 2);
    EXPECT_EQ(films.at(0).name(), QStringLiteral("finale-icon-scale"));
    EXPECT_EQ(valuesOf(films.at(0).frames), (QList<double>{0.5, 1, 1}));
    EXPECT_EQ(films.at(1).name(), QStringLiteral("finale-icon-drop"));
    EXPECT_EQ(valuesOf(films.at(1).frames), (QList<double>{2, -1, 0}));
    EXPECT_DOUBLE_EQ(films.at(0).tolerance(), 1 / 240.0);
    EXPECT_EQ(films.at(1).tolerance(), 0.5);
    EXPECT_TRUE(films.at(0).rings && films.at(1).rings);
    EXPECT_NEAR(films.at(1).overshoot, Landing::fromDrop * KitFilm::overshoot(OmbTokens::Motion::success), 1e-12);

    // A view without a picture: no mass, every value 0.
    const QList<KitFilm::Film> blank = OnboardingFilm::iconFilms({{0, Shot{}}, {0.1, Shot{}}});
    EXPECT_EQ(valuesOf(blank.at(0).frames), (QList<double>{0, 0}));
    EXPECT_EQ(valuesOf(blank.at(1).frames), (QList<double>{0, 0}));
}

TEST(KitFilmShot, TheCheckFilmBeginsWithTheFirstVisibleShot) {
    // The mark's area counts relative to its strongest pixel: a half-faded mark of the rest size reads as 1.
    const std::pair<QRect, int> steps[] = {
        {{4, 4, 2, 2}, 10}, {{3, 3, 4, 4}, 128}, {{4, 4, 2, 2}, 255}, {{2, 2, 8, 8}, 128}, {{3, 3, 4, 4}, 255}};
    Recording recording;
    for (const auto& step : steps)
        recording << std::pair{recording.size() / 60.0, OnboardingFilm::shotOf(picture({12, 12}, {step}), 12)};
    const KitFilm::Film film = OnboardingFilm::checkFilm(recording);
    EXPECT_EQ(film.name(), QStringLiteral("try-check-scale"));
    EXPECT_EQ(timesOf(film.frames), (QList<double>{1 / 60.0, 2 / 60.0, 3 / 60.0, 4 / 60.0}));
    EXPECT_EQ(valuesOf(film.frames), (QList<double>{1, 0.5, 2, 1}));
    EXPECT_DOUBLE_EQ(film.tolerance(), 1 / 44.0);
    EXPECT_TRUE(film.rings);
    // Nothing visible at rest: no frame at all.
    EXPECT_TRUE(OnboardingFilm::checkFilm({{0, OnboardingFilm::shotOf(picture({4, 4}, {}), 4)}}).frames.isEmpty());
}

TEST(KitFilmShot, PillWidthCountsTheMiddleRowByOpacity) {
    // Alpha 255 counts 1, 191 counts (191/255 − 0.5) × 2, 127 and below nothing; the top and bottom rows are ignored.
    const QImage pill = picture(
        {10, 5},
        {{{0, 2, 3, 1}, 255}, {{3, 2, 1, 1}, 191}, {{4, 2, 2, 1}, 127}, {{0, 0, 10, 1}, 255}, {{0, 4, 10, 1}, 255}});
    EXPECT_NEAR(KitFilm::pillWidth(pill), 3 + (191 / 255.0 - 0.5) * 2, 1e-6);
    EXPECT_EQ(KitFilm::pillWidth(QImage()), 0);

    const QList<KitFilm::Film> films = KitFilm::pressFilms({{0, 100}, {0.05, 97}}, {{0, 97}, {0.1, 100}}, 100);
    ASSERT_EQ(films.size(), 2);
    EXPECT_EQ(films.at(0).name(), QStringLiteral("press-in"));
    EXPECT_EQ(valuesOf(films.at(0).frames), (QList<double>{1, 0.97}));
    EXPECT_EQ(films.at(0).note, QStringLiteral("80 ms to 0.97, the token's"));
    EXPECT_EQ(films.at(0).minimum, 3);
    EXPECT_EQ(films.at(1).name(), QStringLiteral("press-release"));
    EXPECT_EQ(films.at(1).tolerance(), 0.005);
    EXPECT_NEAR(films.at(1).overshoot, 0.03 * KitFilm::overshoot(OmbTokens::Motion::step), 1e-12);
}

} // namespace
} // namespace ombrix
