#pragma once

#include "tools/KitFilmRecord.h"

#include <QList>

namespace ombrix::KitFilm {

// Films the prominent pill button's press and release in real time: "press-in" then "press-release".
QList<Film> press();

} // namespace ombrix::KitFilm
