#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace ombrix {

// The application that hosts a session: the nearest process, among the session's own process and its parents,
// that owns a top-level window managed by the window manager (a terminal window, as a rule). Processes come from
// /proc; windows from the X11 window manager's client list. Everything runs on the caller's thread and holds no
// state between calls.
struct HostApp {
    qint32 pid = 0;     // the process that owns the window
    quint32 window = 0; // its managed top-level window, the highest in the stacking order

    // Lookups per climb: the session's own process and at most 15 of its ancestors.
    static constexpr int kClimbLimit = 16;

    // The host of exactly this process, without climbing.
    using Lookup = std::function<std::optional<HostApp>(qint32 pid)>;
    using Parent = std::function<std::optional<qint32>(qint32 pid)>;

    // Climbs from `pid` through its parents until `lookup` finds a host. Nothing when the climb reaches pid 1 or
    // below, loops on itself, loses a parent (the process ended) or runs out of lookups.
    static std::optional<HostApp> of(qint32 pid, const Lookup& lookup, const Parent& parent = &HostApp::parent);
    // On this desktop: the window manager's clients of the application's own X11 connection. Nothing on a
    // desktop without X11.
    static std::optional<HostApp> of(qint32 pid);
    // Asks the window manager to bring the host's window forward; the program is never started again.
    static void activate(const HostApp& host);

    // The parent process id from /proc/<pid>/stat; nothing when the process cannot be read.
    static std::optional<qint32> parent(qint32 pid);
    // The parent process id of one /proc stat line. The command name in parentheses may hold spaces and
    // parentheses itself, so the fields are read after the last ')'.
    static std::optional<qint32> parentFromStat(const QByteArray& stat);

    // Those of `keys` that occur in the process's environment (/proc/<pid>/environ); empty when it cannot be read.
    // The block is read here and dropped: only the asked values leave this function, and nothing is logged.
    static QHash<QString, QString> environment(qint32 pid, const QSet<QString>& keys);
    // The asked variables of a block of NUL-terminated "NAME=value" strings: empty pieces and pieces that are not
    // UTF-8 or have no "=" are skipped; a value may hold "="; a later piece with the same name wins.
    static QHash<QString, QString> environmentFrom(const QByteArray& block, const QSet<QString>& keys);
};

// The terminal tab of a session, for the terminals whose tabs can be selected from outside: their workspace and
// panel identifiers are read from the session's environment and handed to the terminal's command-line tool.
struct HostTab {
    // The environment variables read from a session's process.
    static const QSet<QString>& keys();
    // The tool's argument lists, in order: select the workspace, then focus the panel. Empty unless both
    // identifiers are UUIDs in the strict 8-4-4-4-12 form; they are passed as they were read.
    static QList<QStringList> commands(const QHash<QString, QString>& environment);
    // Selects the session's tab in its host. Inert here: the one terminal whose tabs can be selected from outside
    // is not found on this platform, so bringing the host's window forward is all that happens.
    static void focus(qint32 pid, const HostApp& host);
};

} // namespace ombrix
