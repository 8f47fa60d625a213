#pragma once

#include <QString>

namespace ombrix::KitFilm {

// Films the kit's animations into `output` and checks them against the spring model; true when every film
// passed. Throws NativeFlowError when it cannot run.
bool run(const QString& output);

} // namespace ombrix::KitFilm
