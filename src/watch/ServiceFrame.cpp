#include "watch/ServiceFrame.h"

namespace ombrix {

// The menu label of the keep-alive offer, by language.
QString FirstRunWords::menuTitle(bool french) {
    return french ? QStringLiteral("Garder les sessions en vie…") : QStringLiteral("Keep Sessions Alive…");
}

} // namespace ombrix
