#include "platform/SettingsFile.h"

#include "platform/RegularFile.h"

#include <QSettings>

namespace ombrix {

std::unique_ptr<QSettings> SettingsFile::open(const QString& path) {
    if (!RegularFile::refuses(path, QStringLiteral("its settings are kept in memory only")))
        return std::make_unique<QSettings>(path, QSettings::IniFormat);
    // A QSettings of no file keeps its values in memory.
    return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
}

} // namespace ombrix
