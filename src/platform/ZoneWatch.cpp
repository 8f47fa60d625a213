/*
 * Reports changes to the zone file through the changed hook, by one of two means chosen in the
 * constructor. With inotify, the file's folder and the file itself are watched, and each wake
 * drains the events, re-adds the file watch and tells. Without it, the reason is logged, a
 * coroutine looks once per kLookAgain, and logind's wake signal triggers a look. A look tells only
 * when a fresh Seen snapshot differs from m_seen, which every tell refreshes.
 */
#include "platform/ZoneWatch.h"

#include "foundation/LocalZone.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <utility>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrix {

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");

constexpr quint32 kFolderEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE | IN_ATTRIB |
                                  IN_ONLYDIR;
constexpr quint32 kFileEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

ZoneWatch::ZoneWatch(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks)) {
    if (!m_hooks.inotify)
        m_hooks.inotify = [] { return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); };
    if (!m_hooks.clock)
        m_hooks.clock = AccountsClock::system();
    m_seen = see();
    m_inotify = m_hooks.inotify();
    if (m_inotify < 0) {
        pace(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    if (!watchWithInotify()) {
        // Saved before close, which may set errno itself.
        const int error = errno;
        ::close(m_inotify);
        m_inotify = -1;
        pace(QString::fromLocal8Bit(std::strerror(error)));
    }
}

ZoneWatch::~ZoneWatch() {
    // Ended first, so a paced loop that resumes after this sees its witness expired and touches
    // nothing.
    m_life.end();
    if (m_paced)
        m_paced->cancel();
    if (m_inotify >= 0)
        ::close(m_inotify);
}

void ZoneWatch::start() {
    static ZoneWatch* watch = nullptr;
    QCoreApplication* application = QCoreApplication::instance();
    if (watch || !application)
        return;
    Hooks hooks;
    hooks.changed = &LocalZone::changed;
    watch = new ZoneWatch(std::move(hooks));
    // Gone while the event loop's machinery still stands, rather than with the application after it: the minute's
    // wait ends through a timer.
    QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                     [] { delete std::exchange(watch, nullptr); });
}

// ---- With inotify ----

bool ZoneWatch::watchWithInotify() {
    m_folderWatch =
        ::inotify_add_watch(m_inotify, QFile::encodeName(QFileInfo(m_hooks.file).path()).constData(), kFolderEvents);
    if (m_folderWatch < 0)
        return false;
    watchFile();
    m_notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ZoneWatch::readEvents);
    return true;
}

// The file itself, followed through its link, so that a rewrite of the zone it names is seen too.
void ZoneWatch::watchFile() {
    // When the file is missing this fails and leaves -1, which no event's descriptor matches; the
    // folder watch still sees the file arrive.
    m_fileWatch = ::inotify_add_watch(m_inotify, QFile::encodeName(m_hooks.file).constData(), kFileEvents);
}

void ZoneWatch::readEvents() {
    const QByteArray name = QFile::encodeName(QFileInfo(m_hooks.file).fileName());
    bool seen = false;
    alignas(inotify_event) char events[4096];
    for (;;) {
        // The default descriptor is non-blocking, so reading goes on until it runs dry, and a
        // burst of events gives one tell.
        const ssize_t length = ::read(m_inotify, events, sizeof events);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->wd == m_fileWatch) {
                seen = true;
                // IN_IGNORED means the kernel dropped the watch, as when the file was deleted or
                // replaced.
                if (event->mask & IN_IGNORED)
                    m_fileWatch = -1;
            } else if (event->wd == m_folderWatch && event->len > 0 && name == event->name) {
                seen = true;
            }
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (!seen)
        return;
    // A replaced file is no longer the one watched; its successor is.
    watchFile();
    tell();
}

// The snapshot is refreshed before the hook runs, so a paced look afterward does not report the
// same change again.
void ZoneWatch::tell() {
    m_seen = see();
    if (m_hooks.changed)
        m_hooks.changed();
}

// ---- Without ----

void ZoneWatch::pace(const QString& why) {
    SystemLog::write(QStringLiteral("ombrix: the time zone is looked at every minute and when the computer wakes, as "
                                    "inotify cannot be had: ") +
                     why);
    m_paced = CancelToken::create();
    lookEveryMinute(*m_paced);
    QDBusConnection bus = m_hooks.bus();
    if (bus.isConnected())
        bus.connect(kLogin, kLoginPath, kLoginManager, QStringLiteral("PrepareForSleep"), this,
                                     SLOT(prepareForSleep(bool)));
}

QCoro::Task<> ZoneWatch::lookEveryMinute(CancelToken token) {
    // The witness and the shared clock live in the coroutine frame, so after destruction the loop
    // ends without touching members.
    const Lifetime::Witness alive = m_life.witness();
    const std::shared_ptr<AccountsClock> clock = m_hooks.clock;
    for (;;) {
        const bool elapsed = co_await clock->sleep(kLookAgain, token);
        // False when the token cancelled the sleep, as the destructor does.
        if (!elapsed || alive.expired())
            co_return;
        look();
    }
}

void ZoneWatch::prepareForSleep(bool sleeping) {
    // Said before the computer sleeps (true) and after it wakes (false): the zone may have changed meanwhile, by a
    // move to another place among others.
    if (!sleeping)
        look();
}

void ZoneWatch::look() {
    if (see() != m_seen)
        tell();
}

ZoneWatch::Seen ZoneWatch::see() const {
    const QByteArray path = QFile::encodeName(m_hooks.file);
    Seen seen;
    struct stat status {};
    // lstat sees the link itself, so pointing it at another zone file shows in target even when
    // the two files look alike.
    if (::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode)) {
        char target[4096];
        const ssize_t length = ::readlink(path.constData(), target, sizeof target);
        // readlink adds no terminator; the returned length bounds the copy, and a longer target is
        // cut at 4096 bytes.
        if (length > 0)
            seen.target = QByteArray(target, int(length));
    }
    // stat follows the link; a missing file or dangling link leaves exists false with the other
    // fields at zero.
    if (::stat(path.constData(), &status) != 0)
        return seen;
    seen.exists = true;
    seen.device = status.st_dev;
    seen.node = status.st_ino;
    seen.size = status.st_size;
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
    seen.modified = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    seen.changedAt = qint64(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
    return seen;
}

} // namespace ombrix
