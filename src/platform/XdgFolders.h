#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace ombrix {

// The XDG base folders that stand in for Application Support, Logs, Caches and the user defaults.
class XdgFolders {
public:
    explicit XdgFolders(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

    QString dataHome() const;   // Application Support
    QString stateHome() const;  // Logs
    QString cacheHome() const;  // Caches
    QString configHome() const; // user defaults

private:
    QString folder(const char* variable, const char* fallbackUnderHome) const;
    QProcessEnvironment m_environment;
};

} // namespace ombrix
