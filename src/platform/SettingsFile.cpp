#include "platform/SettingsFile.h"

#include "platform/SystemLog.h"

#include <QFile>
#include <QSet>
#include <QSettings>

#include <mutex>
#include <sys/stat.h>

namespace ombrix {

std::unique_ptr<QSettings> SettingsFile::open(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return std::make_unique<QSettings>(path, QSettings::IniFormat);
    // Said once a run: the user defaults are opened again each time one of them is read.
    static std::mutex lock;
    static QSet<QString> said;
    if (const std::lock_guard locked(lock); !said.contains(path)) {
        said.insert(path);
        SystemLog::write(QStringLiteral("ombrix: ") + path +
                         QStringLiteral(" is not a regular file; its settings are kept in memory only"));
    }
    // A QSettings of no file keeps its values in memory.
    return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
}

} // namespace ombrix
