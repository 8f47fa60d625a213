#include "lifecycle/DesktopUpdate.h"

#include "platform/Bundle.h"

namespace ombrix::DesktopUpdate {

QString running() { return Bundle::running().shortVersion().value_or(QStringLiteral("0")); }

QString base() {
    return Bundle::running()
        .infoText(QStringLiteral("OmbrixUpdateBase"))
        .value_or(QStringLiteral("https://updates.ombrix.app"));
}

} // namespace ombrix::DesktopUpdate
