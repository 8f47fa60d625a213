#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class QLocalSocket;

namespace ombrix {

// One message at a time to sway through its IPC socket (SWAYSOCK, the "i3-ipc" protocol), and its answer, read as it
// comes, bounded in size and time. Each message has a connection of its own, so that nothing is left open between
// questions and an answer never belongs to the message before.
class SwayIpc : public QObject {
    Q_OBJECT
public:
    // The kinds of message this program sends.
    enum class Type : quint32 { runCommand = 0, getWorkspaces = 1 };

    // The longest an answer may be, and the longest it may take.
    static constexpr qint64 kAnswerAtMost = 1 << 20;
    static constexpr std::chrono::milliseconds kAnswerWithin{2000};

    // `socket` is the path of sway's IPC socket; empty: no sway to ask.
    explicit SwayIpc(QString socket, std::chrono::milliseconds within = kAnswerWithin, QObject* parent = nullptr);
    ~SwayIpc() override;

    // Whether there is a sway to ask.
    bool reachable() const { return !m_socketPath.isEmpty(); }
    // Whether a message waits for its answer.
    bool busy() const { return m_socket != nullptr; }
    // Sends the message unless there is no sway or a message waits for its answer; `answered` or `failed` follows
    // when it was sent.
    bool send(Type type, const QByteArray& payload = {});

    // A message as sway reads it: the magic, the payload's length and the message's type (both 32 bits, in the
    // machine's own byte order), then the payload.
    static QByteArray frame(Type type, const QByteArray& payload);

signals:
    // The payload of sway's answer.
    void answered(const QByteArray& payload);
    // Why no answer came: the socket's error, an answer too long or not sway's, or none in time.
    void failed(const QString& why);

private:
    void onReadable();
    void finish();

    QString m_socketPath;
    std::chrono::milliseconds m_within;
    std::unique_ptr<QLocalSocket> m_socket;
    QByteArray m_answer;
    QTimer m_deadline;
};

} // namespace ombrix
