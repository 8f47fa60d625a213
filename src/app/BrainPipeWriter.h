#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class QSocketNotifier;

namespace ombrix {

// Writes the engine's input on the event loop, in the order given: each piece in one write while the pipe has room,
// the rest when the pipe says it has room again. A close asked for after some writes comes after them.
class BrainPipeWriter : public QObject {
    Q_OBJECT
public:
    // What may wait for an engine that does not read its input; pieces beyond it are dropped.
    static constexpr qsizetype kWaitingLimit = 64 * 1024;

    explicit BrainPipeWriter(int fd); // takes the descriptor; non-blocking from here on
    ~BrainPipeWriter() override;

    bool isOpen() const { return m_fd >= 0; }
    // Dropped silently when closed, closing, over the limit, or when the pipe fails.
    void write(QByteArray piece);
    // Closes once everything asked for before has been written.
    void closeWhenWritten();
    // Drops whatever waits and closes now.
    void closeNow();

private:
    void flush();

    int m_fd = -1;
    QSocketNotifier* m_writable = nullptr;
    QList<QByteArray> m_waiting;
    qsizetype m_waitingBytes = 0;
    bool m_closing = false;
};

} // namespace ombrix
