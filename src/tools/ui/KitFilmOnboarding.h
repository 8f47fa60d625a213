#pragma once

#include "tools/KitFilmRecord.h"

#include <QList>

namespace ombrix::OnboardingFilm {

// Films three motions of the welcome in real time, each staged alone and switched on once: a page sliding in, the
// finale icon landing and the try page's check mark. Answers "welcome-page-slide", "welcome-page-opacity",
// "finale-icon-scale", "finale-icon-drop" and "try-check-scale".
QList<KitFilm::Film> films();

} // namespace ombrix::OnboardingFilm
