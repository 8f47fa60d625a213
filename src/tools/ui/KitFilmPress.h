#pragma once

#include "tools/KitFilmRecord.h"

#include <QList>

namespace ombrix::KitFilm {

class FilmClock;

// Films the prominent pill button's press and release on `clock`: "press-in" then "press-release".
QList<Film> press(FilmClock& clock);

} // namespace ombrix::KitFilm
