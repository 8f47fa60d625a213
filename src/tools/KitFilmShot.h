#pragma once

#include "tools/KitFilmRecord.h"

#include <QByteArray>
#include <QImage>
#include <QList>

#include <utility>

namespace ombrix::OnboardingFilm {

// One captured picture of a filmed view, reduced to its alpha.
struct Shot {
    int width = 0;
    int height = 0;
    double scale = 1; // pixels per point
    QByteArray alpha; // width × height values, row after row from the top
};

// Shots paired with their times, in seconds since the animation was switched on.
using Recording = QList<std::pair<double, Shot>>;

// The alpha of `image`, a picture of a view `viewWidth` points wide; a null image gives the empty shot.
Shot shotOf(const QImage& image, double viewWidth);
// The alpha-weighted centre of `row`, in pixels from the left edge; 0 for a row with no alpha or outside the shot.
double centre(const Shot& shot, int row);

// "welcome-page-slide" and "welcome-page-opacity" from the page's recording.
QList<KitFilm::Film> pageFilms(const Recording& recording);
// "finale-icon-scale" and "finale-icon-drop" from the landing icon's recording.
QList<KitFilm::Film> iconFilms(const Recording& recording);
// "try-check-scale" from the check mark's recording.
KitFilm::Film checkFilm(const Recording& recording);

} // namespace ombrix::OnboardingFilm

namespace ombrix::KitFilm {

// The pill's width in pixels along the middle row of `image`: pixels at most half opaque count nothing, fully
// opaque ones 1, those between in proportion.
double pillWidth(const QImage& image);
// "press-in" and "press-release" from the widths filmed while pressed and after the release, over the width at rest.
QList<Film> pressFilms(const QList<Frame>& in, const QList<Frame>& out, double restWidth);

} // namespace ombrix::KitFilm
