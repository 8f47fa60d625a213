/*
 * Collects a pipe's bytes in m_pending up to each newline and enforces the length limit as bytes
 * arrive, not once the line is whole. An overflowing line is dropped through its newline, and a
 * single message takes its place. UTF-8 is checked only when a line is complete, so a character
 * split across feed calls is joined before the check.
 */
#include "app/BrainLineReader.h"

#include "foundation/RecordCodec.h"

#include <cstring>

namespace ombrix {

BrainLineReader::BrainLineReader(Emit onText) : m_emit(std::move(onText)) { m_pending.reserve(kReadSize); }

void BrainLineReader::feed(const char* bytes, qsizetype count) {
    const char* const end = bytes + count;
    const char* cursor = bytes;
    while (cursor < end) {
        const char* newline = static_cast<const char*>(std::memchr(cursor, '\n', size_t(end - cursor)));
        const char* stop = newline ? newline : end;
        if (!m_discarding) {
            // Example: with 262,100 bytes pending, room is 44, so a 100-byte piece drops the whole
            // line.
            const qsizetype room = kLineLimit - m_pending.size();
            const qsizetype piece = stop - cursor;
            if (piece <= room) {
                m_pending.append(cursor, piece);
            } else {
                // The line is lost from its start to its newline; one message says so.
                m_pending.clear();
                m_discarding = true;
                tell(QStringLiteral("discarded overlong brain output line"));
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

void BrainLineReader::tell(const QString& message) { m_emit(message.toUtf8()); }

QString BrainLineReader::text(QByteArrayView utf8) {
    return codec::textFrom(std::string_view(utf8.data(), std::size_t(utf8.size())));
}

void BrainLineReader::emitPending() {
    // The strict check of the decoder (no overlong forms, no surrogates, nothing cut short), without making text.
    if (!QByteArrayView(m_pending).isValidUtf8())
        tell(QStringLiteral("discarded invalid UTF-8 brain output line"));
    else
        m_emit(m_pending);
}

} // namespace ombrix
