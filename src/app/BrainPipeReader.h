#pragma once

#include "app/BrainLineReader.h"

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace ombrix {

// Reads one output pipe of the engine on the event loop: one read of at most 8,192 bytes each time the pipe is
// readable, split into lines that are handed on before the next read. So the pipe is read no faster than its lines
// are handled (a fast engine waits at its full pipe, the application's memory stays bounded) and a flooding engine
// cannot hold up the rest of the interface for longer than one block.
class BrainPipeReader : public QObject {
    Q_OBJECT
public:
    // Takes the descriptor (non-blocking from here on) and closes it when done. `onText` receives every line and
    // message in order; `onEnded` once, when the pipe has ended by itself: end of file, a read error, or the last
    // byte that `closeAfter` allowed. A handler may close the reader; one that may run inside it deletes it with
    // deleteLater().
    BrainPipeReader(int fd, BrainLineReader::Emit onText, std::function<void()> onEnded = {});
    ~BrainPipeReader() override;

    bool isOpen() const { return m_fd >= 0; }
    // Stops reading and closes the descriptor; nothing more is handed on, even from a read under way, and
    // `onEnded` is not called.
    void close();
    // Reads at most `bytes` more (what the pipe held when its writer ended), then ends; at once when it is 0.
    void closeAfter(qsizetype bytes);
    // Bytes the pipe holds right now.
    qsizetype available() const;

private:
    void readOnce();
    // A last line without its newline is still a line, as at end of file.
    void finish();
    void end();

    int m_fd = -1;
    QSocketNotifier* m_readable = nullptr;
    BrainLineReader::Emit m_onText;
    BrainLineReader m_lines;
    std::function<void()> m_onEnded;
    qsizetype m_remaining = -1; // bytes still to read before closing; -1 while the writer may still write
};

} // namespace ombrix
