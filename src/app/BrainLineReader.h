#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace ombrix {

// Splits one pipe of the engine's output into lines: each line at most 262,144 bytes, strict UTF-8, empty lines
// skipped. What cannot be used is replaced by a message that travels exactly like a line of that pipe. Lines are
// handed on as their bytes: a frame is decoded from them directly, and only a line that is logged becomes text.
class BrainLineReader {
public:
    // One line or message as valid UTF-8 bytes, valid only during the call.
    using Emit = std::function<void(QByteArrayView utf8)>;

    static constexpr qsizetype kReadSize = 8192;
    static constexpr qsizetype kLineLimit = 262'144;

    explicit BrainLineReader(Emit onText);

    void feed(const char* bytes, qsizetype count);
    // End of file: output that ended without a newline is still a line, unless it was being discarded.
    void finish();
    // One of the reader's own messages, handed on like a line.
    void tell(const QString& message);

    // The text of a line handed on. A byte-order mark is kept as a character: a line is a frame only when the
    // marker is its very first text.
    static QString text(QByteArrayView utf8);

private:
    void emitPending();

    Emit m_emit;
    QByteArray m_pending;
    bool m_discarding = false;
};

} // namespace ombrix
