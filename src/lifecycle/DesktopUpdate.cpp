#include "lifecycle/DesktopUpdate.h"

#include "platform/Bundle.h"
#include "platform/XdgFolders.h"

#include <QSettings>

namespace ombrix::DesktopUpdate {

namespace {

const QString kNoAutoUpdate = QStringLiteral("noAutoUpdate");

} // namespace

QString running() { return Bundle::running().shortVersion().value_or(QStringLiteral("0")); }

QString base() {
    return Bundle::running()
        .infoText(QStringLiteral("OmbrixUpdateBase"))
        .value_or(QStringLiteral("https://updates.ombrix.app"));
}

QString defaultsPath() {
    return XdgFolders().configHome() + QLatin1Char('/') + Bundle::builtIdentifier() + QStringLiteral("/defaults.ini");
}

bool isOn() {
    const QSettings defaults(defaultsPath(), QSettings::IniFormat);
    return !defaults.value(kNoAutoUpdate, false).toBool();
}

void setOn(bool on) {
    QSettings defaults(defaultsPath(), QSettings::IniFormat);
    defaults.setValue(kNoAutoUpdate, !on);
    defaults.sync();
}

} // namespace ombrix::DesktopUpdate
