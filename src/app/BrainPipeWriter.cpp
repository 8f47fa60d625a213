#include "app/BrainPipeWriter.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace ombrix {

namespace {

// Writes without letting a reader that went away end the program: SIGPIPE is held back on this thread for the
// write, and one it raised is taken off again before the mask is restored.
ssize_t writeHoldingBackSigpipe(int fd, const char* data, size_t size) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pending;
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE);

    ssize_t written;
    do
        written = ::write(fd, data, size);
    while (written < 0 && errno == EINTR);
    const int error = errno;

    if (written < 0 && error == EPIPE && !wasPending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

} // namespace

BrainPipeWriter::BrainPipeWriter(int fd) : m_fd(fd) {
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_writable = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    m_writable->setEnabled(false);
    connect(m_writable, &QSocketNotifier::activated, this, &BrainPipeWriter::flush);
}

BrainPipeWriter::~BrainPipeWriter() { closeNow(); }

void BrainPipeWriter::write(QByteArray piece) {
    if (m_fd < 0 || m_closing || piece.isEmpty() || m_waitingBytes + piece.size() > kWaitingLimit)
        return;
    m_waitingBytes += piece.size();
    m_waiting.append(std::move(piece));
    flush();
}

void BrainPipeWriter::closeWhenWritten() {
    m_closing = true;
    flush();
}

void BrainPipeWriter::closeNow() {
    m_waiting.clear();
    m_waitingBytes = 0;
    if (m_fd < 0)
        return;
    m_writable->setEnabled(false);
    ::close(m_fd); // a close error is of no use to anyone
    m_fd = -1;
}

void BrainPipeWriter::flush() {
    while (m_fd >= 0 && !m_waiting.isEmpty()) {
        QByteArray& piece = m_waiting.front();
        const ssize_t written = writeHoldingBackSigpipe(m_fd, piece.constData(), size_t(piece.size()));
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                m_writable->setEnabled(true);
                return;
            }
            closeNow(); // the engine no longer reads; what waits can never arrive
            return;
        }
        // A piece no longer than the pipe's atomic size goes whole or not at all; a longer one may go in parts.
        m_waitingBytes -= written;
        if (written < piece.size()) {
            piece.remove(0, written);
            m_writable->setEnabled(true);
            return;
        }
        m_waiting.removeFirst();
    }
    if (m_fd >= 0)
        m_writable->setEnabled(false);
    if (m_closing)
        closeNow();
}

} // namespace ombrix
