#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace ombrix {

// Turns SIGTERM, SIGINT, SIGHUP and SIGQUIT into a signal on the event loop. The handler itself only writes the signal's number to
// a pipe (the one thing it may safely do); a notifier reads the pipe on the main thread. One per process at a time;
// the previous handlers come back when it goes.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers are in place (the pipe could be made).
    bool installed() const { return m_notifier != nullptr; }

signals:
    void requested(int signal);

private:
    void drain();

    int m_read = -1;
    int m_write = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace ombrix
