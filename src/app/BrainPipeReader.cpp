/*
 * Wraps a non-blocking pipe descriptor and reads it once for each readiness signal from its
 * QSocketNotifier. It passes the bytes through a BrainLineReader whose output is forwarded only
 * while the descriptor is open. closeAfter limits the reading to a byte budget, and finish flushes
 * a final unterminated line before end closes the descriptor and calls onEnded.
 */
#include "app/BrainPipeReader.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ombrix {

BrainPipeReader::BrainPipeReader(int fd, BrainLineReader::Emit onText, std::function<void()> onEnded)
    : m_fd(fd),
      m_onText(std::move(onText)),
      m_lines([this](QByteArrayView utf8) {
          // A handler that calls close() sets m_fd to -1, so the later lines of the same buffer
          // are dropped here.
          if (m_fd >= 0)
              m_onText(utf8);
      }),
      m_onEnded(std::move(onEnded)) {
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_readable = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, &BrainPipeReader::readOnce);
}

BrainPipeReader::~BrainPipeReader() {
    if (m_fd >= 0)
        ::close(m_fd); // a close error is of no use to anyone
}

qsizetype BrainPipeReader::available() const {
    int count = 0;
    // A closed descriptor or a failing FIONREAD counts as nothing to read.
    if (m_fd < 0 || ::ioctl(m_fd, FIONREAD, &count) != 0)
        return 0;
    return count;
}

void BrainPipeReader::close() {
    if (m_fd < 0)
        return;
    m_readable->setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
}

void BrainPipeReader::end() {
    if (m_fd < 0)
        return;
    close();
    // The callback is taken out before it runs, so it can fire only once.
    if (m_onEnded)
        std::exchange(m_onEnded, {})();
}

void BrainPipeReader::closeAfter(qsizetype bytes) {
    m_remaining = bytes;
    if (m_remaining <= 0)
        finish();
}

void BrainPipeReader::finish() {
    m_lines.finish();
    end();
}

void BrainPipeReader::readOnce() {
    if (m_fd < 0)
        return;
    char buffer[BrainLineReader::kReadSize];
    // Example: closeAfter(10000) gives a first read of up to 8192 bytes. A full read leaves 1808,
    // so the next read asks for exactly 1808 and then finishes.
    const auto wanted = m_remaining >= 0 ? std::min<qsizetype>(m_remaining, sizeof buffer) : qsizetype(sizeof buffer);
    const ssize_t count = ::read(m_fd, buffer, size_t(wanted));
    if (count < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            return; // the notifier tells when to try again
        m_lines.tell(QStringLiteral("brain pipe closed: ") + QString::fromLocal8Bit(std::strerror(errno)));
        end();
        return;
    }
    if (count == 0) {
        finish();
        return;
    }
    // The lines are handled right here, before the next read; a handler may close this reader meanwhile.
    m_lines.feed(buffer, count);
    // A handler may have closed the reader during feed, and then the budget no longer applies.
    if (m_remaining >= 0 && m_fd >= 0) {
        m_remaining -= count;
        if (m_remaining <= 0)
            finish();
    }
}

} // namespace ombrix
