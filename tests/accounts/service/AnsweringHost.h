#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace ombrix::test {

// A loopback host on the test's own event loop: it answers each request as the test says, and counts the
// connections it was given and those that ended.
class AnsweringHost {
public:
    struct Request {
        int connection = 0; // which connection, counted from 0
        QByteArray head;    // without the empty line that ends it
        QByteArray body;
    };
    struct Answer {
        QByteArray bytes;   // nothing, and no close, leaves the request hanging
        bool close = false; // closes the connection after the bytes
    };
    using Script = std::function<Answer(const Request&)>;

    explicit AnsweringHost(Script script) : m_script(std::move(script)) {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                const int connection = connections++;
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket, connection] { serve(socket, connection); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { ++ended; });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QByteArray url(const QByteArray& target) const { return "http://127.0.0.1:" + QByteArray::number(port()) + target; }

    QList<Request> requests;
    int connections = 0;
    int ended = 0;

private:
    void serve(QTcpSocket* socket, int connection) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer.left(end);
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer.size() < end + 4 + length)
                return;
            requests.append({connection, head, buffer.mid(end + 4, length)});
            buffer.remove(0, end + 4 + length);
            const Answer answer = m_script(requests.constLast());
            socket->write(answer.bytes);
            if (answer.close)
                socket->disconnectFromHost();
        }
    }

    QTcpServer m_server;
    Script m_script;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace ombrix::test
