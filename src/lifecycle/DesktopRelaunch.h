#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

namespace ombrix::DesktopRelaunch {

// How the relaunch script waits: for the old process before killing it, after it is gone, per launch attempt for the
// new instance, and how long a new instance must stay alive to count as up.
struct Timing {
    int gone = 30;
    double settle = 1.0;
    int up = 20;
    int stays = 3;
};

// What the relaunch is given; every field has the running application's value by default.
struct Options {
    QString why;
    QString prelude;
    // The shell command the script evaluates to start the new instance; paths reach it only through the variables.
    QString launch = QStringLiteral("setsid -f \"$OMBRIX_UPDATE_EXE\"");
    std::optional<pid_t> old;
    std::optional<QString> app;
    std::optional<QString> executable;
    std::optional<QString> log;
    Timing timing;
    std::optional<QMap<QString, QString>> environment;
};

// The update log: `ombrix-updates.log` in the XDG state folder.
QString defaultLog();
// Seconds as the shortest text that reads back the same, with ".0" for whole values ("1.0", "0.5").
QString seconds(double value);
// The script: the log function, the prelude verbatim, then the body.
QString script(const QString& prelude = {});
// The script's environment: `base` with the ten relaunch variables set.
QMap<QString, QString> environment(const Options& options);
// Starts the script detached under /bin/sh; answers its process id, or nothing when it could not start.
std::optional<pid_t> start(const Options& options);
// Starts `program` (an absolute path, no search) in a new session with /dev/null on 0-2 and every other descriptor
// closed; never waited for. Answers the process id or nothing.
std::optional<pid_t> spawnDetached(const QString& program, const QStringList& arguments,
                                   const QMap<QString, QString>& environment);

} // namespace ombrix::DesktopRelaunch
