#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QtEndian>

#include "support/TestSupport.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace ombrix::test {

// sway's IPC socket, played: it answers each whole question, in turn, with the next answer the test gives it, framed
// as sway frames it. A question that comes before its answer waits for it.
class PlayedSway {
public:
    PlayedSway() {
        m_server.listen(m_folder.filePath(QStringLiteral("sway-ipc.sock")));
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* client = m_server.nextPendingConnection()) {
                ++m_connections;
                QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] { read(client); });
                // A client gone waits for nothing: the next answer is the next question's.
                QObject::connect(client, &QLocalSocket::disconnected, client,
                                 [this, client] { m_waiting.removeAll(client); });
            }
        });
    }

    QString path() const { return m_server.fullServerName(); }

    // The next question is answered with `payload` under a header of message type `type` that gives the payload's
    // length as `length` (its own when absent).
    void answerWith(const QByteArray& payload, std::optional<quint32> length = std::nullopt, quint32 type = 1) {
        QByteArray framed("i3-ipc");
        const quint32 header[] = {length.value_or(quint32(payload.size())), type};
        framed.append(reinterpret_cast<const char*>(header), sizeof header);
        m_answers.append(framed + payload);
        serve();
    }
    // The next question is never answered.
    void staySilent() {
        m_answers.append(std::nullopt);
        serve();
    }

    // The questions asked since the last call, whole and in order.
    QByteArray takeAsked() { return std::exchange(m_asked, {}); }
    // The same, once they are at least as long as `expected` (or a few seconds went by); as text, so a failure reads.
    std::string takeAskedAtLeast(const QByteArray& expected) {
        QByteArray seen;
        spinUntil(
            [&] {
                seen += takeAsked();
                return seen.size() >= expected.size();
            },
            std::chrono::seconds(5));
        return seen.toStdString();
    }
    // How many connections were made to it.
    int connections() const { return m_connections; }

private:
    void read(QLocalSocket* client) {
        QByteArray& pending = m_pending[client];
        pending += client->readAll();
        while (pending.size() >= 14) {
            const qsizetype whole = 14 + qsizetype(qFromUnaligned<quint32>(pending.constData() + 6));
            if (pending.size() < whole)
                return;
            m_asked += pending.left(whole);
            pending.remove(0, whole);
            m_waiting.append(client);
            serve();
        }
    }

    void serve() {
        while (!m_waiting.isEmpty() && !m_answers.isEmpty()) {
            const QPointer<QLocalSocket> client = m_waiting.takeFirst();
            const std::optional<QByteArray> answer = m_answers.takeFirst();
            if (client && answer)
                client->write(*answer);
        }
    }

    QTemporaryDir m_folder;
    QHash<QLocalSocket*, QByteArray> m_pending;
    QList<QPointer<QLocalSocket>> m_waiting;
    QList<std::optional<QByteArray>> m_answers;
    QByteArray m_asked;
    int m_connections = 0;
    // Last, so that it goes first: the clients it still holds say they are gone as it deletes them.
    QLocalServer m_server;
};

} // namespace ombrix::test
