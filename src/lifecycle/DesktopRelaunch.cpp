/*
 * Relaunches the application after the running process exits, by starting a detached POSIX shell
 * script that outlives this process. environment() turns Options into the script's variables,
 * starting from the given map or the system environment; script() joins the logging function, a
 * caller's prelude and the body; start() runs it through spawnDetached under /bin/sh. The body
 * waits for the old process, killing it after a limit, then makes up to two launch attempts, each
 * counted as up only when a process with exactly the executable's command line, other than the old
 * one, stays alive long enough, logging each step.
 */
#include "lifecycle/DesktopRelaunch.h"

#include "lifecycle/DesktopUpdate.h"
#include "platform/XdgFolders.h"

#include <QFile>
#include <QProcessEnvironment>

#include <charconv>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <vector>

namespace ombrix::DesktopRelaunch {

namespace {

// POSIX sh (dash on Debian). Every path arrives in a quoted variable; only the launch command is evaluated.
constexpr char kLogLine[] =
    R"SH(note() { printf '%s relaunch %s\n' "$(date -u '+%Y-%m-%dT%H:%M:%SZ')" "$1" >>"$OMBRIX_UPDATE_LOG" 2>/dev/null; })SH"
    "\n";

// Polls every 0.1 s, so GONE × 10 polls is GONE seconds; past that, each further poll sends
// SIGKILL until the process is gone. The sed escapes regular-expression characters so pgrep -fx
// matches the executable path literally against the whole command line, and up() skips the old
// process's id.
constexpr char kBody[] = R"SH(
note "step=waiting old=$OMBRIX_UPDATE_OLD why=$OMBRIX_UPDATE_WHY"
polls=0
while kill -0 "$OMBRIX_UPDATE_OLD" 2>/dev/null; do
    if [ "$polls" -ge $((OMBRIX_UPDATE_GONE * 10)) ]; then
        note "step=old still running, stopped"
        kill -9 "$OMBRIX_UPDATE_OLD" 2>/dev/null
    fi
    sleep 0.1
    polls=$((polls + 1))
done
note "step=old gone after_ds=$polls"
sleep "$OMBRIX_UPDATE_SETTLE"
pattern=$(printf '%s\n' "$OMBRIX_UPDATE_EXE" | sed 's/[][\.*^$+?(){}|]/\\&/g')
up() {
    for found in $(/usr/bin/pgrep -fx "$pattern"); do
        if [ "$found" != "$OMBRIX_UPDATE_OLD" ]; then
            echo "$found"
            return 0
        fi
    done
    return 1
}
for attempt in 1 2; do
    if pid=$(up); then
        note "step=up pid=$pid attempt=$attempt already=true"
        exit 0
    fi
    eval "$OMBRIX_UPDATE_LAUNCH" >/dev/null 2>&1
    note "step=launched attempt=$attempt status=$?"
    waited=0
    while [ "$waited" -lt "$OMBRIX_UPDATE_UP" ]; do
        if pid=$(up); then
            sleep "$OMBRIX_UPDATE_STAYS"
            if kill -0 "$pid" 2>/dev/null; then
                note "step=up pid=$pid attempt=$attempt after_s=$waited"
                exit 0
            fi
            note "step=left pid=$pid attempt=$attempt"
        fi
        sleep 1
        waited=$((waited + 1))
    done
    note "step=not up attempt=$attempt"
done
note "step=failed"
exit 1
)SH";

} // namespace

QString defaultLog() { return XdgFolders().stateHome() + QStringLiteral("/ombrix-updates.log"); }

QString seconds(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // On a conversion error the length is 0, giving empty text.
    QString text = QString::fromLatin1(buffer, error == std::errc() ? end - buffer : 0);
    // Shortest form of 1.0 is "1", which becomes "1.0"; exponent forms and "inf"/"nan" are left as
    // written.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

// The log function comes first so that both the prelude and the body can call note.
QString script(const QString& prelude) { return QString::fromUtf8(kLogLine) + prelude + QString::fromUtf8(kBody); }

QMap<QString, QString> environment(const Options& options) {
    QMap<QString, QString> variables;
    if (options.environment) {
        // A given map replaces the whole system environment; the relaunch variables below still
        // overwrite any entries of the same names.
        variables = *options.environment;
    } else {
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        for (const QString& name : system.keys())
            variables.insert(name, system.value(name));
    }
    const QString app = options.app.value_or(DesktopUpdate::bundle());
    // Defaults to this process's id: the script waits for the caller itself to exit.
    variables.insert(QStringLiteral("OMBRIX_UPDATE_OLD"), QString::number(options.old.value_or(::getpid())));
    variables.insert(QStringLiteral("OMBRIX_UPDATE_APP"), app);
    variables.insert(QStringLiteral("OMBRIX_UPDATE_EXE"),
                     options.executable.value_or(app + QStringLiteral("/bin/tallyport")));
    variables.insert(QStringLiteral("OMBRIX_UPDATE_LOG"), options.log.value_or(defaultLog()));
    variables.insert(QStringLiteral("OMBRIX_UPDATE_WHY"), options.why);
    variables.insert(QStringLiteral("OMBRIX_UPDATE_LAUNCH"), options.launch);
    variables.insert(QStringLiteral("OMBRIX_UPDATE_GONE"), QString::number(options.timing.gone));
    variables.insert(QStringLiteral("OMBRIX_UPDATE_SETTLE"), seconds(options.timing.settle));
    variables.insert(QStringLiteral("OMBRIX_UPDATE_UP"), QString::number(options.timing.up));
    variables.insert(QStringLiteral("OMBRIX_UPDATE_STAYS"), QString::number(options.timing.stays));
    return variables;
}

std::optional<pid_t> start(const Options& options) {
    return spawnDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script(options.prelude)},
                         environment(options));
}

std::optional<pid_t> spawnDetached(const QString& program, const QStringList& arguments,
                                   const QMap<QString, QString>& environment) {
    // posix_spawn does no path search, so only an absolute program is accepted.
    if (!program.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // Owns every byte array whose data() pointer argv and envp hold; pointers are taken only after
    // all are added, and held lives until posix_spawn returns.
    std::vector<QByteArray> held;
    held.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        held.push_back(argument.toUtf8());
    const size_t argumentCount = held.size();
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        held.push_back((it.key() + QLatin1Char('=') + it.value()).toUtf8());
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (size_t i = 0; i < held.size(); ++i)
        (i < argumentCount ? argv : envp).push_back(held[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    // A new session keeps the script out of this process's session and process group, so their
    // signals do not reach it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The engine's pipes and every other descriptor of ours stay behind: the script outlives us.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t child = 0;
    // posix_spawn answers an error number rather than setting errno; the child is never waited
    // for.
    const int failed = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return std::nullopt;
    return child;
}

} // namespace ombrix::DesktopRelaunch
