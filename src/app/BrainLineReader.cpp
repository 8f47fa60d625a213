#include "app/BrainLineReader.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace ombrix {

BrainLineReader::BrainLineReader(Emit onText) : m_emit(std::move(onText)) { m_pending.reserve(kReadSize); }

void BrainLineReader::feed(const char* bytes, qsizetype count) {
    const char* const end = bytes + count;
    const char* cursor = bytes;
    while (cursor < end) {
        const char* newline = static_cast<const char*>(std::memchr(cursor, '\n', size_t(end - cursor)));
        const char* stop = newline ? newline : end;
        if (!m_discarding) {
            const qsizetype room = kLineLimit - m_pending.size();
            const qsizetype piece = stop - cursor;
            if (piece <= room) {
                m_pending.append(cursor, piece);
            } else {
                // The line is lost from its start to its newline; one message says so.
                m_pending.clear();
                m_discarding = true;
                m_emit(QStringLiteral("discarded overlong brain output line"));
            }
        }
        if (!newline)
            return;
        if (!m_discarding && !m_pending.isEmpty())
            emitPending();
        m_pending.clear();
        m_discarding = false;
        cursor = newline + 1;
    }
}

void BrainLineReader::finish() {
    if (!m_discarding && !m_pending.isEmpty())
        emitPending();
    m_pending.clear();
    m_discarding = false;
}

void BrainLineReader::emitPending() {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(m_pending);
    if (decoder.hasError())
        m_emit(QStringLiteral("discarded invalid UTF-8 brain output line"));
    else
        m_emit(std::move(text));
}

void BrainLineReader::drain(int fd, Emit onText) {
    BrainLineReader reader(onText);
    char buffer[kReadSize];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) {
            reader.finish();
            break;
        }
        if (count < 0) {
            if (errno == EINTR)
                continue;
            onText(QStringLiteral("brain pipe closed: ") + QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        reader.feed(buffer, count);
    }
    ::close(fd);
}

} // namespace ombrix
