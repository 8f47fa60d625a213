/*
 * Follows one file through an inotify instance and falls back to looking at it on a timer when
 * inotify cannot be had. The constructor records what the file is seen to be, opens inotify,
 * watches the nearest existing folder and the file, and reads events whenever the descriptor turns
 * readable. readEvents puts the watches back after a replacement, and tell refreshes m_seen before
 * calling the hook. pace drops inotify, logs once per run, then looks every minute and on wake,
 * telling only when see() differs from m_seen.
 */
#include "platform/FileWatch.h"

#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ombrix {

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");

// IN_ONLYDIR makes a non-folder at the path fail with ENOTDIR, which watchFolder treats like a
// missing folder and climbs past.
constexpr quint32 kFolderEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE | IN_ATTRIB |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr quint32 kFileEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

// One flag for the whole run, shared by every watch made with default hooks, so the log line
// appears once however many of them pace.
std::shared_ptr<std::atomic<bool>> FileWatch::saidThisRun() {
    static const auto said = std::make_shared<std::atomic<bool>>(false);
    return said;
}

FileWatch::FileWatch(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks)) {
    if (!m_hooks.inotify)
        m_hooks.inotify = [] { return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); };
    if (!m_hooks.clock)
        m_hooks.clock = AccountsClock::system();
    // Taken before inotify is tried, so the first paced look compares against the file as it was
    // at construction.
    m_seen = see();
    m_inotify = m_hooks.inotify();
    if (m_inotify < 0) {
        pace(reason(errno));
        return;
    }
    if (const int error = watchFolder()) {
        pace(reason(error));
        return;
    }
    // A missing file is not a failure here: m_fileWatch stays -1 until a folder event shows the
    // file and watchFile runs again.
    watchFile();
    m_notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FileWatch::readEvents);
}

FileWatch::~FileWatch() {
    m_life.end();
    // Cancelling the token wakes the minute's sleep; m_life has already ended, so the loop returns
    // without looking.
    if (m_paced)
        m_paced->cancel();
    if (m_inotify >= 0)
        ::close(m_inotify);
}

FileWatch* FileWatch::follow(const QString& file, std::function<void()> changed) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return nullptr;
    Hooks hooks;
    hooks.file = file;
    hooks.changed = std::move(changed);
    auto* watch = new FileWatch(std::move(hooks), application);
    // The QPointer turns into null when the watch was deleted earlier, and deleting null does
    // nothing.
    QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                     [watch = QPointer<FileWatch>(watch)] { delete watch.data(); });
    return watch;
}

void FileWatch::look() {
    // With inotify this does nothing, since the kernel reports the program's own change as well.
    if (paced() && see() != m_seen)
        tell();
}

// ---- With inotify ----

// The file's folder, or the nearest folder above it that there is: where the file comes to be seen, by its own name
// or by the name of the folder on the way to it. Answers 0, or the error number that kept every folder from being
// watched.
int FileWatch::watchFolder() {
    QString folder = QFileInfo(m_hooks.file).path();
    QString name = QFileInfo(m_hooks.file).fileName();
    // For /a/b/c.conf with /a/b missing: /a/b fails with ENOENT, so name becomes "b" and folder
    // "/a"; a watch on /a then succeeds with m_folderName "b". Other errors, or reaching the root,
    // end the climb.
    for (;;) {
        const int watch = ::inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(), kFolderEvents);
        if (watch >= 0) {
            // inotify gives the same descriptor for the same folder, so the old watch is removed
            // only when it differs.
            if (m_folderWatch >= 0 && m_folderWatch != watch)
                ::inotify_rm_watch(m_inotify, m_folderWatch);
            m_folderWatch = watch;
            m_folderName = QFile::encodeName(name);
            return 0;
        }
        const int error = errno;
        const QString above = QFileInfo(folder).path();
        if ((error != ENOENT && error != ENOTDIR) || above == folder)
            return error;
        name = QFileInfo(folder).fileName();
        folder = above;
    }
}

// The file itself, followed through its link, so that a rewrite of what it leads to is seen too. A file replaced is
// no longer the one watched; its successor is.
void FileWatch::watchFile() {
    const int watch = ::inotify_add_watch(m_inotify, QFile::encodeName(m_hooks.file).constData(), kFileEvents);
    if (m_fileWatch >= 0 && m_fileWatch != watch)
        ::inotify_rm_watch(m_inotify, m_fileWatch);
    m_fileWatch = watch;
}

void FileWatch::readEvents() {
    bool seen = false;
    bool folderMoved = false;
    // Aligned so the cast to inotify_event is valid; the nonblocking descriptor is read until
    // empty, so one burst of events leads to one tell.
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t length = ::read(m_inotify, events, sizeof events);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->wd == m_fileWatch) {
                seen = true;
                // The kernel has dropped this watch, so its descriptor is forgotten rather than
                // removed again later.
                if (event->mask & IN_IGNORED)
                    m_fileWatch = -1;
            } else if (event->wd == m_folderWatch) {
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    seen = folderMoved = true;
                    if (event->mask & IN_IGNORED)
                        m_folderWatch = -1;
                } else if (event->len > 0 && m_folderName == event->name) {
                    // The file, or a folder on the way to it, came or went.
                    seen = folderMoved = true;
                }
            }
            // Each record is the header followed by len bytes of padded name.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (!seen)
        return;
    // The folder watch is redone only when the folder or the name leading to the file was touched;
    // the file watch is always redone, since a replaced file is a new node.
    if (const int error = folderMoved ? watchFolder() : 0) {
        pace(reason(error));
        tell();
        return;
    }
    watchFile();
    tell();
}

void FileWatch::tell() {
    m_seen = see();
    if (m_hooks.changed)
        m_hooks.changed();
}

// ---- Without ----

void FileWatch::pace(const QString& why) {
    delete std::exchange(m_notifier, nullptr);
    // The watch descriptors belonged to the closed instance, so they are reset with it.
    if (m_inotify >= 0)
        ::close(std::exchange(m_inotify, -1));
    m_folderWatch = m_fileWatch = -1;
    // exchange returns the old value: only the first watch to pace logs, and a watch without a
    // flag logs every time.
    if (!m_hooks.said || !m_hooks.said->exchange(true))
        SystemLog::write(QStringLiteral("ombrix: files are looked at every minute and when the computer wakes, as "
                                        "inotify cannot be had: ") +
                         why);
    m_paced = CancelToken::create();
    lookEveryMinute(*m_paced);
    QDBusConnection bus = m_hooks.bus();
    if (bus.isConnected())
        bus.connect(kLogin, kLoginPath, kLoginManager, QStringLiteral("PrepareForSleep"), this,
                    SLOT(prepareForSleep(bool)));
}

QCoro::Task<> FileWatch::lookEveryMinute(CancelToken token) {
    const Lifetime::Witness alive = m_life.witness();
    const std::shared_ptr<AccountsClock> clock = m_hooks.clock;
    for (;;) {
        const bool elapsed = co_await clock->sleep(kLookAgain, token);
        // sleep answers false once the token is cancelled; the witness covers a watch destroyed
        // during the wait.
        if (!elapsed || alive.expired())
            co_return;
        look();
    }
}

void FileWatch::prepareForSleep(bool sleeping) {
    // Said before the computer sleeps (true) and after it wakes (false): the file may have changed meanwhile, the
    // zone by a move to another place among others.
    if (!sleeping)
        look();
}

FileWatch::Seen FileWatch::see() const {
    const QByteArray path = QFile::encodeName(m_hooks.file);
    Seen seen;
    struct stat status {};
    // The link's target is read first, so pointing the link at another file is seen even when the
    // two files' stats match; a dangling link leaves exists false but target set.
    if (::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode)) {
        char target[4096];
        const ssize_t length = ::readlink(path.constData(), target, sizeof target);
        if (length > 0)
            seen.target = QByteArray(target, int(length));
    }
    if (::stat(path.constData(), &status) != 0)
        return seen;
    seen.exists = true;
    seen.device = status.st_dev;
    seen.node = status.st_ino;
    seen.size = status.st_size;
    // In nanoseconds: 5 s and 3 ns give 5000000003.
    seen.modified = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    seen.changedAt = qint64(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
    return seen;
}

} // namespace ombrix
