/*
 * Reduces captured pictures of animated onboarding views to alpha-only shots and turns timed
 * recordings of them into films: measured frames, a size of half or one pixel in the films' units,
 * and the reach the motion tokens' spring gives. shotOf builds each Shot. pageFilms, iconFilms and
 * checkFilm take the last shot of a recording as the rest state and measure every shot against it,
 * so a recording is expected to end at rest. The press helpers measure a pill's width straight
 * from a QImage and express the press frames as fractions of the width at rest.
 */
#include "tools/KitFilmShot.h"

#include "design/OmbTokens.h"
#include "lifecycle/OnboardingMotion.h"

#include <algorithm>
#include <cmath>

namespace ombrix::OnboardingFilm {

namespace {

using KitFilm::Film;
using KitFilm::Frame;

// Shots fainter than this show nothing to measure.
constexpr double kVisible = 0.05;
// The check mark grows from this fraction of its size.
constexpr double kCheckTravel = 1 - OnboardingMotion::markFromScale;
// The icon's side in points: iconFilms divides one pixel by it to turn a pixel of change into a
// fraction of the icon's scale.
constexpr double kIconSide = 120;
// The check mark's side in points, four less than the s48 spacing token, used the same way by
// checkFilm.
constexpr double kCheckSide = OmbTokens::Space::s48 - 4;

// Reads the byte at y × width + x; the product is widened to qsizetype before the multiply so
// large shots cannot overflow int. The quint8 cast matters because char may be signed, so a byte
// of 200 would otherwise read as negative. Returns 0 to 1, with no bounds check, so callers keep x
// and y inside the shot.
double alphaAt(const Shot& shot, int x, int y) { return quint8(shot.alpha.at(qsizetype(y) * shot.width + x)) / 255.0; }

// The highest alpha anywhere in the shot, 0 to 1; an empty shot gives 0.
double strongest(const Shot& shot) {
    int most = 0;
    for (char value : shot.alpha)
        most = std::max<int>(most, quint8(value));
    return most / 255.0;
}

// The total alpha in units of fully opaque pixels: two pixels at 255 and one at 0 give 2.0.
double sum(const Shot& shot) {
    double total = 0;
    for (char value : shot.alpha)
        total += quint8(value);
    return total / 255.0;
}

// The strongest alpha along one row, 0 for a row outside the shot; pageFilms uses it as the page's
// opacity at the measuring row.
double rowOpacity(const Shot& shot, int row) {
    if (row < 0 || row >= shot.height)
        return 0;
    double most = 0;
    for (int x = 0; x < shot.width; ++x)
        most = std::max(most, alphaAt(shot, x, row));
    return most;
}

// Pixels at most half opaque weigh nothing, so a soft glow does not count as the icon.
double weight(double alpha) { return std::clamp((alpha - 0.5) * 2, 0.0, 1.0); }

// How much of a shot is solid and where it sits vertically, both in pixels.
struct Mass {
    double mass = 0;
    double centreRow = 0;
};

// Sums the weights of all pixels and their weighted row; centreRow stays 0 when no pixel is more
// than half opaque, so the division never sees zero mass.
Mass massOf(const Shot& shot) {
    Mass measured;
    double rows = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const double w = weight(alphaAt(shot, x, y));
            measured.mass += w;
            rows += w * y;
        }
    }
    if (measured.mass > 0)
        measured.centreRow = rows / measured.mass;
    return measured;
}

// The last shot of the recording, or a shared default Shot (no pixels, scale 1) when the recording
// is empty, so the measures read 0 instead of failing.
const Shot& restOf(const Recording& recording) {
    static const Shot kEmpty;
    return recording.isEmpty() ? kEmpty : recording.constLast().second;
}

} // namespace

// Scale is pixels per point: a 240-pixel image of a 120-point view gives 2; viewWidth is floored
// at 1 so a zero width cannot divide by zero.
Shot shotOf(const QImage& image, double viewWidth) {
    Shot shot;
    if (image.isNull())
        return shot;
    // Premultiplying leaves alpha as it is: either 32-bit form gives the same bytes without a conversion.
    const bool direct =
        image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32;
    const QImage argb = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
    shot.width = argb.width();
    shot.height = argb.height();
    shot.scale = shot.width / std::max(viewWidth, 1.0);
    shot.alpha.resize(qsizetype(shot.width) * shot.height);
    char* out = shot.alpha.data();
    for (int y = 0; y < shot.height; ++y) {
        // Reading the scanline as QRgb relies on the image being one of the two 32-bit ARGB
        // formats chosen above; qAlpha takes its top byte.
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < shot.width; ++x)
            *out++ = char(qAlpha(line[x]));
    }
    return shot;
}

// Weighted mean of x along the row: alpha 1 at x = 10 and at x = 20 gives 15.
double centre(const Shot& shot, int row) {
    if (row < 0 || row >= shot.height)
        return 0;
    double total = 0;
    double moment = 0;
    for (int x = 0; x < shot.width; ++x) {
        const double value = alphaAt(shot, x, row);
        total += value;
        moment += value * x;
    }
    return total > 0 ? moment / total : 0;
}

QList<Film> pageFilms(const Recording& recording) {
    const Shot& rest = restOf(recording);
    // The measuring row comes from the page at rest and holds for every shot, the early ones included.
    const int row = rest.height / 2;
    const double restCentre = centre(rest, row);
    QList<Frame> slide;
    QList<Frame> opacity;
    // Every shot adds an opacity frame, but only shots that show something at the row add a slide
    // frame.
    for (const auto& [time, shot] : recording) {
        const double seen = rowOpacity(shot, row);
        opacity << Frame{time, seen};
        if (seen > kVisible)
            slide << Frame{time, (centre(shot, row) - restCentre) / rest.scale};
    }
    // The spring's overshoot for the step token scales the expected slide distance below.
    const double spring = KitFilm::overshoot(OmbTokens::Motion::step);
    const QString note = QString::number(static_cast<long long>(OnboardingMotion::slide)) +
                         QStringLiteral(" pt to its place, on the step's spring");
    // 0.5 / rest.scale is half a pixel expressed in points; the slide distance times the overshoot
    // is the reach the spring gives.
    return {
        Film(QStringLiteral("welcome-page-slide"), slide, {}, 0.5 / rest.scale, OnboardingMotion::slide * spring, 12,
             note),
        Film(QStringLiteral("welcome-page-opacity"), opacity, {}, 0.01, spring, 12),
    };
}

QList<Film> iconFilms(const Recording& recording) {
    const Shot& rest = restOf(recording);
    const Mass resting = massOf(rest);
    QList<Frame> scale;
    QList<Frame> drop;
    for (const auto& [time, shot] : recording) {
        const Mass now = massOf(shot);
        // Mass grows with area, so its square root gives the linear scale: a mass of 2500 against
        // 10000 at rest gives 0.5. No solid pixels at rest gives 0 for every frame.
        scale << Frame{time, resting.mass > 0 ? std::sqrt(now.mass / resting.mass) : 0};
        // Rows count from the top, so a positive drop means the icon sits lower than at rest, in
        // points.
        drop << Frame{time, (now.centreRow - resting.centreRow) / rest.scale};
    }
    const double spring = KitFilm::overshoot(OmbTokens::Motion::success);
    return {
        Film(QStringLiteral("finale-icon-scale"), scale, {}, 1 / (rest.scale * kIconSide),
             (1 - Landing::fromScale) * spring, 12, std::nullopt, true),
        Film(QStringLiteral("finale-icon-drop"), drop, {}, 1 / rest.scale, Landing::fromDrop * spring, 12, std::nullopt,
             true),
    };
}

Film checkFilm(const Recording& recording) {
    const Shot& rest = restOf(recording);
    // The area counts every pixel relative to the strongest pixel of the same shot, so the fade does not shrink it.
    const double restStrongest = strongest(rest);
    // The rest shot's area in full-strength pixels, or 0 when the rest shot is too faint; a zero
    // area makes every shot be skipped below.
    const double restArea = restStrongest > kVisible ? sum(rest) / restStrongest : 0;
    QList<Frame> frames;
    for (const auto& [time, shot] : recording) {
        const double most = strongest(shot);
        // Written with negations so that a NaN comparison also skips the shot.
        if (!(most > kVisible) || !(restArea > 0))
            continue;
        // A shot whose strongest pixel is 0.5 and whose alpha sums to 50 counts an area of 100, as
        // if it were fully drawn.
        const double area = sum(shot) / most;
        if (area > 0)
            frames << Frame{time, std::sqrt(area / restArea)};
    }
    return Film(QStringLiteral("try-check-scale"), frames, {}, 1 / (rest.scale * kCheckSide),
                kCheckTravel * KitFilm::overshoot(OmbTokens::Motion::success), 12, std::nullopt, true);
}

} // namespace ombrix::OnboardingFilm

namespace ombrix::KitFilm {

// Reads the middle row through pixelColor, so any image format works; a null image gives 0.
double pillWidth(const QImage& image) {
    if (image.isNull())
        return 0;
    const int row = image.height() / 2;
    double width = 0;
    for (int x = 0; x < image.width(); ++x)
        width += std::clamp((image.pixelColor(x, row).alphaF() - 0.5) * 2, 0.0, 1.0);
    return width;
}

QList<Film> pressFilms(const QList<Frame>& in, const QList<Frame>& out, double restWidth) {
    using namespace OmbTokens::Motion;
    // Divides each width by the rest width: 90 pixels over 100 gives 0.9; a rest width of 0 gives
    // 0 for every frame instead of dividing by zero.
    const auto relative = [restWidth](const QList<Frame>& frames) {
        QList<Frame> scaled;
        for (const Frame& frame : frames)
            scaled << Frame{frame.time, restWidth > 0 ? frame.value / restWidth : 0};
        return scaled;
    };
    // The press duration is truncated to whole milliseconds by the cast.
    const QString note = QString::number(static_cast<long long>(pressDuration * 1000)) + QStringLiteral(" ms to ") +
                         shortest(pressScale) + QStringLiteral(", the token's");
    return {
        Film(QStringLiteral("press-in"), relative(in), {}, 0.5 / restWidth, 0, 3, note),
        Film(QStringLiteral("press-release"), relative(out), {}, 0.5 / restWidth, (1 - pressScale) * overshoot(step),
             12),
    };
}

} // namespace ombrix::KitFilm
