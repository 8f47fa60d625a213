/*
 * Resolves the four XDG base folders from an environment captured at construction. Each getter
 * passes its variable and its home-relative default to one lookup. That lookup takes an absolute
 * value as set. Otherwise it builds the default under HOME, or under Qt's home path when HOME is
 * empty.
 */
#include "platform/XdgFolders.h"

#include <QDir>

namespace ombrix {

XdgFolders::XdgFolders(QProcessEnvironment environment) : m_environment(std::move(environment)) {}

QString XdgFolders::folder(const char* variable, const char* fallbackUnderHome) const {
    // A relative value is invalid by the XDG rules and is ignored, like an unset one.
    const QString value = m_environment.value(QString::fromLatin1(variable));
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    QString home = m_environment.value(QStringLiteral("HOME"));
    if (home.isEmpty())
        home = QDir::homePath();
    // With HOME=/home/u and no XDG_CACHE_HOME, cacheHome gives /home/u/.cache; cleanPath drops
    // doubled or trailing slashes.
    return QDir::cleanPath(home + QLatin1Char('/') + QString::fromLatin1(fallbackUnderHome));
}

QString XdgFolders::dataHome() const { return folder("XDG_DATA_HOME", ".local/share"); }
QString XdgFolders::stateHome() const { return folder("XDG_STATE_HOME", ".local/state"); }
QString XdgFolders::cacheHome() const { return folder("XDG_CACHE_HOME", ".cache"); }
QString XdgFolders::configHome() const { return folder("XDG_CONFIG_HOME", ".config"); }

} // namespace ombrix
