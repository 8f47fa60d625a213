/*
 * Locates fixtures, outputs and built programs through paths fixed at build time, probes inotify
 * by holding instances, runs the Qt event loop for tests, and puts environment variables back.
 * inotifyMissing builds a one-instance InotifyHold and returns its reason; the hold is destroyed,
 * closing its instance, before the caller sees the text. spinUntil and drainEvents both follow
 * each processEvents with delivery of deferred deletes, so objects given to deleteLater are
 * destroyed during the wait.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace ombrix::test {

namespace {

// With WaitForMoreEvents the loop may block with nothing to do; a timer of this period makes it
// return, so the deadline and `done` are checked about every 5 ms.
constexpr std::chrono::milliseconds kWakeInterval{5};
// Deep enough for a reply that posts its continuation, which posts the next one.
constexpr int kDrainRounds = 8;

} // namespace

QString fixturePath(const QString& name) { return QStringLiteral(OMBRIX_TEST_FIXTURES "/") + name; }

QByteArray readFixture(const QString& name) {
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QString outputPath(const QString& name) {
    const QString path = QStringLiteral(OMBRIX_TEST_OUTPUT "/") + name;
    // Creates every missing parent folder, so a name such as render/a.png can be opened for
    // writing at once.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString tallyportPath() { return QStringLiteral(OMBRIX_BUILD_BIN "/tallyport"); }
QString resourcesDirectory() { return QStringLiteral(OMBRIX_BUILD_RESOURCES); }

bool onCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

QString inotifyMissing() { return InotifyHold().missing(); }

InotifyHold::InotifyHold(int count) {
    // `limit` names the setting whose count the user's programs have used up, when the error says so.
    const auto missing = [](const char* what, int error, const char* limit) {
        QString why = QStringLiteral("no %1 can be had here: %2")
                          .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
        QFile allowed(QStringLiteral("/proc/sys/fs/inotify/") + QLatin1String(limit));
        if (limit && allowed.open(QIODevice::ReadOnly))
            why += QStringLiteral(" (this user's programs hold all %1 that fs.inotify.%2 allows)")
                       .arg(QString::fromLatin1(allowed.readAll().trimmed()), QLatin1String(limit));
        return why;
    };
    for (int i = 0; i < count; ++i) {
        const int instance = ::inotify_init1(IN_CLOEXEC);
        if (instance < 0) {
            // errno is saved first because release() calls close, which may change it.
            const int error = errno;
            // Closes the instances opened in earlier rounds, so a failed hold holds nothing.
            release();
            m_missing = missing("inotify instance", error, error == EMFILE ? "max_user_instances" : nullptr);
            return;
        }
        // Stored before the watch is added, so a failing watch also gets this instance closed.
        m_instances.push_back(instance);
        if (::inotify_add_watch(instance, QFile::encodeName(QDir::tempPath()).constData(), IN_CREATE) < 0) {
            const int error = errno;
            release();
            m_missing = missing("inotify watch", error, error == ENOSPC ? "max_user_watches" : nullptr);
            return;
        }
    }
}

InotifyHold::~InotifyHold() { release(); }

void InotifyHold::release() {
    for (const int instance : m_instances)
        ::close(instance);
    m_instances.clear();
}

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    // The loop sleeps until something happens; this wakes it now and then, so that the limit is kept and a condition
    // that changes outside the loop (a file another process writes) is seen.
    QTimer wake;
    wake.start(kWakeInterval);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // processEvents does not run DeferredDelete events by itself; sending them here destroys
        // deleteLater objects each round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void drainEvents() {
    for (int round = 0; round < kDrainRounds; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Both the value and whether it is set are kept, since qgetenv gives an empty array both for an
// unset variable and for one set to empty.
EnvironmentRestore::EnvironmentRestore(const char* name, std::function<void()> after)
    : m_name(name), m_before(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name)), m_after(std::move(after)) {}

EnvironmentRestore::~EnvironmentRestore() {
    if (m_wasSet)
        qputenv(m_name, m_before);
    else
        qunsetenv(m_name);
    if (m_after)
        m_after();
}

} // namespace ombrix::test
