/*
 * Finds copies installed under `kOldName` beside the running bundle and removes them. `installed`
 * gathers live inputs from /proc, and `found` keeps the candidates whose identifier matches,
 * attaching the processes that run each one. `retire` sends SIGTERM, polls on the clock for up to
 * `kQuitWait`, and moves to the trash only the copies whose processes are gone.
 */
#include "lifecycle/OldAppRetirement.h"

#include "lifecycle/DesktopUpdate.h"
#include "platform/Bundle.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace ombrix::OldAppRetirement {

namespace {

// The path with links resolved where the path exists, then cleaned.
QString resolved(const QString& path) {
    // A path that does not exist has an empty canonical form, so the absolute path is used
    // instead.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical);
}

QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A slash at index 0, or none at all, gives the root. For example "/opt/Ombrix" gives "/opt",
    // and "/opt" gives "/".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Signal 0 only tests whether the process exists. EPERM means it exists but belongs to someone
// else.
bool alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

} // namespace

QStringList roots(const QString& home) { return {QStringLiteral("/opt"), home + QStringLiteral("/.local/opt")}; }

std::optional<QString> identifier(const QString& bundle) {
    return Bundle(bundle + QStringLiteral("/share/ombrix")).identifier();
}

QList<OldApp> found(const QString& own, const QString& id, const QStringList& roots, const QList<Running>& running,
                    const Identifier& lookup) {
    const QString self = resolved(own);
    // When the running copy itself bears the old name, nothing is retired.
    if (QFileInfo(self).fileName() == kOldName)
        return {};
    QStringList folders;
    for (const QString& root : roots)
        folders.append(resolved(root));
    // Copies are sought only when the running bundle lies directly in one of the roots, for
    // example /opt/Ombrix.
    if (!folders.contains(parentOf(self)))
        return {};
    QList<OldApp> apps;
    for (const QString& folder : folders) {
        const QString candidate = resolved(folder + QLatin1Char('/') + kOldName);
        // A copy whose identifier differs, or cannot be read (nothing never equals `id`), is left
        // alone.
        if (candidate == self || lookup(candidate) != id)
            continue;
        OldApp app{candidate, {}};
        for (const Running& instance : running) {
            if (instance.bundle && resolved(*instance.bundle) == candidate)
                app.pids.append(instance.pid);
        }
        apps.append(app);
    }
    return apps;
}

QList<OldApp> installed() {
    const std::optional<QString> id = Bundle::running().identifier();
    if (!id)
        return {};
    QList<Running> running;
    const pid_t self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number || pid == self)
            continue;
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + entry + QStringLiteral("/exe"));
        // Only executables ending in bin/tallyport count; their bundle is two levels up, so
        // /opt/Tallyport/bin/tallyport gives /opt/Tallyport.
        if (!exe.endsWith(QStringLiteral("/bin/tallyport")))
            continue;
        running.append({pid, QDir::cleanPath(exe + QStringLiteral("/../.."))});
    }
    return found(DesktopUpdate::bundle(), *id, roots(QDir::homePath()), running);
}

QCoro::Task<QList<Failure>> retire(QList<OldApp> apps, std::shared_ptr<AccountsClock> clock) {
    QList<Failure> failures;
    for (const OldApp& app : apps) {
        // Every instance is signalled before the wait, so all of them shut down together.
        for (const pid_t pid : app.pids)
            ::kill(pid, SIGTERM);
        qint64 waited = 0;
        for (;;) {
            const bool any = std::any_of(app.pids.cbegin(), app.pids.cend(), alive);
            // The wait is measured by summing poll steps: 10000 ms at 200 ms per step allows at
            // most 50 sleeps.
            if (!any || waited >= std::chrono::milliseconds(kQuitWait).count())
                break;
            // The fresh token is never cancelled, so each sleep runs its full length.
            co_await clock->sleep(kPoll, CancelToken::create());
            waited += kPoll.count();
        }
        // A copy with no pids passes at once. One with a live pid is reported and not trashed.
        if (std::any_of(app.pids.cbegin(), app.pids.cend(), alive)) {
            failures.append({app.bundle, QStringLiteral("still running")});
            continue;
        }
        if (const std::optional<QString> refused = Trash().move(app.bundle))
            failures.append({app.bundle, *refused});
    }
    co_return failures;
}

} // namespace ombrix::OldAppRetirement
