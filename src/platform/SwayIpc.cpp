/*
 * Sends one framed i3-ipc message over a fresh local socket and gathers the reply until the length
 * in its header is met. send makes the socket and starts a single-shot deadline. onReadable adds
 * up the bytes, checks the magic and holds the declared length to kAnswerAtMost, then emits
 * answered with the payload alone. Every way out (an answer, a socket error, a bad magic, an
 * answer too long, or the timeout) goes through finish first, which clears busy before the signal,
 * so a handler may send again.
 */
#include "platform/SwayIpc.h"

#include <QLocalSocket>
#include <QtEndian>

#include <string_view>

namespace ombrix {

namespace {

constexpr std::string_view kMagic = "i3-ipc";
// Six magic bytes plus two 32-bit words: 14 bytes.
constexpr qsizetype kIpcHeaderSize = qsizetype(kMagic.size()) + 8;

} // namespace

SwayIpc::SwayIpc(QString socket, std::chrono::milliseconds within, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socket)), m_within(within) {
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        finish();
        emit failed(QStringLiteral("no answer within %1 ms").arg(m_within.count()));
    });
}

SwayIpc::~SwayIpc() = default;

QByteArray SwayIpc::frame(Type type, const QByteArray& payload) {
    QByteArray message(kMagic.data(), qsizetype(kMagic.size()));
    const quint32 header[] = {quint32(payload.size()), quint32(type)};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    return message + payload;
}

bool SwayIpc::send(Type type, const QByteArray& payload) {
    if (!reachable() || busy())
        return false;
    m_answer.clear();
    m_socket = std::make_unique<QLocalSocket>();
    QLocalSocket* socket = m_socket.get();
    // The frame is built now and kept in the lambda; it is written only once the connection is
    // made.
    connect(socket, &QLocalSocket::connected, this,
            [socket, message = frame(type, payload)] { socket->write(message); });
    connect(socket, &QLocalSocket::readyRead, this, &SwayIpc::onReadable);
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket] {
        // The error text is read before finish, which aborts the socket and hands it to
        // deleteLater.
        const QString why = socket->errorString();
        finish();
        emit failed(why);
    });
    m_deadline.start(m_within);
    socket->connectToServer(m_socketPath);
    return true;
}

void SwayIpc::onReadable() {
    m_answer += m_socket->readAll();
    if (m_answer.size() < kIpcHeaderSize)
        return;
    if (!m_answer.startsWith(QByteArray(kMagic.data(), qsizetype(kMagic.size())))) {
        finish();
        emit failed(QStringLiteral("not an answer of sway's"));
        return;
    }
    // The length word comes right after the magic; the type word after it is not checked.
    const quint32 length = qFromUnaligned<quint32>(m_answer.constData() + kMagic.size());
    if (length > kAnswerAtMost) {
        finish();
        emit failed(QStringLiteral("an answer of %1 bytes").arg(length));
        return;
    }
    if (m_answer.size() < kIpcHeaderSize + qsizetype(length))
        return;
    const QByteArray payload = m_answer.mid(kIpcHeaderSize, qsizetype(length));
    finish();
    emit answered(payload);
}

void SwayIpc::finish() {
    m_deadline.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // Not while one of its own signals is being handled.
        m_socket.release()->deleteLater();
    }
    m_answer.clear();
}

} // namespace ombrix
