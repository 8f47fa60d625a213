#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace ombrix {

// Splits one pipe of the engine's output into lines: each line at most 262,144 bytes, strict UTF-8, empty lines
// skipped. What cannot be used is replaced by a message that travels exactly like a line of that pipe.
class BrainLineReader {
public:
    using Emit = std::function<void(QString)>;

    static constexpr qsizetype kReadSize = 8192;
    static constexpr qsizetype kLineLimit = 262'144;

    explicit BrainLineReader(Emit onText);

    void feed(const char* bytes, qsizetype count);
    // End of file: output that ended without a newline is still a line, unless it was being discarded.
    void finish();

    // Blocking: reads the descriptor until end of file or an error, then closes it.
    static void drain(int fd, Emit onText);

private:
    void emitPending();

    Emit m_emit;
    QByteArray m_pending;
    bool m_discarding = false;
};

} // namespace ombrix
