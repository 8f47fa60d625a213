/*
 * Sends each log line either to a test sink or to both syslog and standard error, and gives Qt's
 * messages the same standard-error writer. The sink is a function static under one mutex. The
 * standard-error Stream is a static that is never freed and sits behind a mutex of its own, since
 * Stream itself is not thread-safe. Stream never waits: it keeps the tail of a cut line pending
 * and counts the whole lines it could not start.
 */
#include "platform/SystemLog.h"

#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace ombrix {

namespace {

QMutex& sinkLock() {
    static QMutex lock;
    return lock;
}

SystemLog::Sink& sink() {
    static SystemLog::Sink current;
    return current;
}

// Standard error, shared by the log and Qt's messages; never destroyed, since a line may still come while the
// program's statics go.
void toStandardError(const QByteArray& line) {
    static QMutex lock;
    static SystemLog::Stream* const stream = new SystemLog::Stream(STDERR_FILENO);
    QMutexLocker locker(&lock);
    stream->write(line);
}

QByteArray droppedLine(qint64 count) {
    return "tallyport: " + QByteArray::number(count) + (count == 1 ? " log line" : " log lines") +
           " dropped while standard error was not read\n";
}

} // namespace

// ---- Stream ---------------------------------------------------------------------------------------------------------

SystemLog::Stream::Stream(int fd) : m_fd(fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return;
    // A socket's mode is left alone: send with MSG_DONTWAIT gives a non-blocking write on each
    // call.
    m_socket = S_ISSOCK(status.st_mode);
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
        const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
        // Opening /proc/self/fd/N yields a new open file description, whose O_NONBLOCK does not
        // reach the shared one; when that fails, the original fd is used with poll.
        const int own = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (own >= 0) {
            m_fd = own;
            m_owned = true;
        }
    }
}

SystemLog::Stream::~Stream() {
    if (m_owned)
        ::close(m_fd);
}

qint64 SystemLog::Stream::writeSome(const char* bytes, qint64 size) {
    if (m_socket) {
        const ssize_t sent = ::send(m_fd, bytes, size_t(size), MSG_DONTWAIT | MSG_NOSIGNAL);
        // EAGAIN, EWOULDBLOCK and EINTR count as nothing written; any other error counts as a
        // failed descriptor.
        return sent >= 0 ? sent : (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1);
    }
    if (!m_owned) {
        // A descriptor that could not be opened again in non-blocking mode: write only what the kernel says it takes
        // now, which for a pipe is at least one page.
        pollfd ready{m_fd, POLLOUT, 0};
        if (::poll(&ready, 1, 0) != 1 || !(ready.revents & POLLOUT))
            return 0;
        size = std::min<qint64>(size, PIPE_BUF);
    }
    const ssize_t written = ::write(m_fd, bytes, size_t(size));
    if (written >= 0)
        return written;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

bool SystemLog::Stream::put(const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = writeSome(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            break;
        done += written;
    }
    // Only a write that sent nothing is a failure; a partial one succeeds with the rest kept in
    // m_pending, which a full write leaves empty.
    if (done == 0 && !bytes.isEmpty())
        return false;
    m_pending = bytes.mid(done);
    return true;
}

void SystemLog::Stream::write(const QByteArray& line) {
    // A pending tail that still cannot be finished costs this line, so a new line never follows a
    // half-written one.
    if (!m_pending.isEmpty() && (!put(m_pending) || !m_pending.isEmpty())) {
        ++m_dropped;
        return;
    }
    if (m_dropped > 0) {
        // With m_dropped at 3, the count line goes first: if none of it fits the count becomes 4;
        // if only part fits the count restarts, and this line makes it 1.
        if (!put(droppedLine(m_dropped))) {
            ++m_dropped;
            return;
        }
        m_dropped = 0;
        if (!m_pending.isEmpty()) {
            ++m_dropped;
            return;
        }
    }
    if (!put(line + '\n'))
        ++m_dropped;
}

// ---- SystemLog ------------------------------------------------------------------------------------------------------

void SystemLog::write(const QString& line) {
    {
        QMutexLocker locker(&sinkLock());
        if (sink()) {
            sink()(line);
            return;
        }
    }
    // openlog runs once, through static initialization, and only once some line has found no sink.
    static const bool opened = [] {
        openlog("tallyport", LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
    const QByteArray bytes = line.toUtf8();
    syslog(LOG_NOTICE, "%s", bytes.constData());
    toStandardError(bytes);
}

void SystemLog::takeQtMessages() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        toStandardError(qFormatLogMessage(type, context, message).toUtf8());
    });
}

void SystemLog::setSink(Sink replacement) {
    QMutexLocker locker(&sinkLock());
    sink() = std::move(replacement);
}

} // namespace ombrix
