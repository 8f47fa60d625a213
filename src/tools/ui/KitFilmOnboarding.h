#pragma once

#include "tools/KitFilmRecord.h"

#include <QList>

namespace ombrix::KitFilm {
class FilmClock;
} // namespace ombrix::KitFilm

namespace ombrix::OnboardingFilm {

// Films three motions of the welcome on `clock`, each staged alone and switched on once: a page sliding in, the
// finale icon landing and the try page's check mark. Answers "welcome-page-slide", "welcome-page-opacity",
// "finale-icon-scale", "finale-icon-drop" and "try-check-scale".
QList<KitFilm::Film> films(KitFilm::FilmClock& clock);

} // namespace ombrix::OnboardingFilm
