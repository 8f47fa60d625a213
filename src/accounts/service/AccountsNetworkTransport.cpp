#include "accounts/service/AccountsNetworkTransport.h"

#include "accounts/service/AccountsAPIError.h"
#include "accounts/service/HttpAnswerReader.h"

#include <QHash>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <qcoro/qcorosignal.h>

#include <utility>

namespace ombrix {

namespace {

constexpr qint64 kBadURLCode = -1000;
constexpr qint64 kUnsupportedURLCode = -1002;
constexpr qint64 kConnectionLostCode = -1005;
constexpr qint64 kCannotParseResponseCode = -1017;

// The URL error code of a connection that failed, or ended before its answer did.
qint64 urlErrorCode(std::optional<QAbstractSocket::SocketError> error) {
    switch (error.value_or(QAbstractSocket::RemoteHostClosedError)) {
    case QAbstractSocket::ConnectionRefusedError:
        return -1004; // cannot connect to host
    case QAbstractSocket::HostNotFoundError:
        return -1003; // cannot find host
    case QAbstractSocket::RemoteHostClosedError:
        return kConnectionLostCode;
    case QAbstractSocket::SocketTimeoutError:
        return AccountsAPIError::kTimedOutCode;
    case QAbstractSocket::NetworkError:
        return -1009; // not connected
    default:
        return -1;
    }
}

// The request as it goes on the connection. The target keeps the URL's own encoding: the token travels as written.
QByteArray requestMessage(const AccountsTransportRequest& request) {
    const QUrl& url = request.url;
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());

    QByteArray message = request.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : request.headers)
        message += name + ": " + value + "\r\n";
    if (request.body)
        message += "Content-Length: " + QByteArray::number(request.body->size()) + "\r\n";
    message += "Connection: keep-alive\r\n\r\n";
    if (request.body)
        message += *request.body;
    return message;
}

// What moves one exchange on: its connection's signals and its cancel. Each wakes the exchange from the event loop,
// once per wait however many come meanwhile (a second wake would reach a wait that has already ended); the
// exchange then looks at the whole connection.
class ExchangeEvents {
public:
    ExchangeEvents(QTcpSocket* socket, const CancelToken& cancel) {
        const auto stir = [this] { this->stir(); };
        QObject::connect(socket, &QAbstractSocket::connected, &m_wake, stir);
        QObject::connect(socket, &QIODevice::readyRead, &m_wake, stir);
        QObject::connect(socket, &QAbstractSocket::disconnected, &m_wake, stir);
        QObject::connect(socket, &QAbstractSocket::errorOccurred, &m_wake, [this](QAbstractSocket::SocketError error) {
            if (!m_error)
                m_error = error;
            this->stir();
        });
        cancel.onCancel(&m_wake, [this] {
            m_cancelled = true;
            this->stir();
        });
    }

    // Whether something moved since the last look; a wake that came while nobody waited is taken here.
    bool takeStir() { return std::exchange(m_stirred, false); }
    CancelSignal* wake() { return &m_wake; }
    bool cancelled() const { return m_cancelled; }
    std::optional<QAbstractSocket::SocketError> error() const { return m_error; }

private:
    void stir() {
        if (m_stirred)
            return;
        m_stirred = true;
        emit m_wake.cancelled(); // reaches the waiting exchange queued, from the event loop
    }

    CancelSignal m_wake;
    bool m_stirred = false;
    bool m_cancelled = false;
    std::optional<QAbstractSocket::SocketError> m_error;
};

struct ExchangeEnd {
    AccountsTransportResult result;
    bool keepConnection = false; // the answer ended cleanly and nothing else came: the connection can serve again
    bool silent = false;         // the connection ended before any byte of an answer came
};

// One exchange on one connection, which is opened here when it is new. Only the bytes the socket buffered are read,
// and it buffers no more than kReadBufferBytes: what the answer holds past that waits in the system until the
// exchange, on the event loop, takes it; the cap is met as the bytes are taken.
QCoro::Task<ExchangeEnd> exchange(QTcpSocket* socket, QString host, quint16 port, QByteArray message,
                                  CancelToken cancel) {
    ExchangeEvents events(socket, cancel);
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->connectToHost(host, port);
    HttpAnswerReader reader(AccountsNetworkTransport::kMaxBodyBytes);
    bool sent = false;
    bool surplus = false;
    for (;;) {
        if (!sent && socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(message);
            sent = true;
        }
        while (!reader.isDone() && socket->bytesAvailable() > 0) {
            const QByteArray bytes = socket->read(AccountsNetworkTransport::kReadBufferBytes);
            surplus = reader.feed(bytes) < bytes.size();
        }
        if (reader.isDone())
            break;
        // An answer that arrived before the cancel came round stands; an unfinished one ends here, and its
        // connection with it.
        if (events.cancelled()) {
            socket->abort();
            co_return ExchangeEnd{AccountsTransportFailure{AccountsTransportFailure::kCancelledCode}};
        }
        // The socket keeps what it read before the connection ended: it was all taken above.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            reader.end();
            break;
        }
        if (!events.takeStir()) {
            co_await qCoro(events.wake(), &CancelSignal::cancelled);
            events.takeStir();
        }
    }

    switch (reader.stage()) {
    case HttpAnswerReader::Stage::Complete: {
        const bool keep = reader.keepsConnection() && !surplus && socket->state() == QAbstractSocket::ConnectedState &&
                          socket->bytesAvailable() == 0;
        co_return ExchangeEnd{AccountsTransportReply{reader.status(), reader.takeBody(), false}, keep};
    }
    case HttpAnswerReader::Stage::TooLarge:
        // Closing stops the service's writing; nothing more of the answer is read.
        socket->abort();
        co_return ExchangeEnd{AccountsTransportReply{reader.status(), {}, true}};
    default:
        socket->abort();
        if (reader.fault() == HttpAnswerReader::Fault::Malformed)
            co_return ExchangeEnd{AccountsTransportFailure{kCannotParseResponseCode}};
        co_return ExchangeEnd{AccountsTransportFailure{urlErrorCode(events.error())}, false, !reader.hasStarted()};
    }
}

} // namespace

// Connections whose last answer ended cleanly, kept for the next exchange with the same host and port. One that
// the service closes, or that receives bytes nobody asked for, is dropped at once.
class AccountsNetworkTransport::IdleConnections {
public:
    std::unique_ptr<QTcpSocket> take(const QString& endpoint) {
        const auto kept = m_kept.find(endpoint);
        while (kept != m_kept.end() && !kept->isEmpty()) {
            std::unique_ptr<QTcpSocket> socket(kept->takeLast());
            QObject::disconnect(socket.get(), nullptr, &m_context, nullptr);
            socket->setParent(nullptr);
            if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
                return socket;
        }
        return nullptr;
    }

    void keep(const QString& endpoint, std::unique_ptr<QTcpSocket> socket) {
        QList<QTcpSocket*>& kept = m_kept[endpoint];
        if (kept.size() >= kIdleConnections)
            return;
        QTcpSocket* idle = socket.release();
        idle->setParent(&m_context);
        kept.append(idle);
        // The drop comes inside the socket's own signal: it goes later.
        const auto drop = [this, endpoint, idle] {
            QObject::disconnect(idle, nullptr, &m_context, nullptr);
            m_kept[endpoint].removeOne(idle);
            idle->deleteLater();
        };
        QObject::connect(idle, &QIODevice::readyRead, &m_context, drop);
        QObject::connect(idle, &QAbstractSocket::disconnected, &m_context, drop);
    }

private:
    QHash<QString, QList<QTcpSocket*>> m_kept;
    QObject m_context; // parent of the kept connections, and what listens to them
};

AccountsNetworkTransport::AccountsNetworkTransport() : m_idle(std::make_shared<IdleConnections>()) {}

AccountsNetworkTransport::~AccountsNetworkTransport() = default;

QCoro::Task<AccountsTransportResult> AccountsNetworkTransport::send(AccountsTransportRequest request,
                                                                    CancelToken cancel) {
    const QUrl url = request.url;
    if (url.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0)
        co_return AccountsTransportFailure{kUnsupportedURLCode};
    if (!url.isValid() || url.host().isEmpty())
        co_return AccountsTransportFailure{kBadURLCode};
    if (cancel.isCancelled())
        co_return AccountsTransportFailure{AccountsTransportFailure::kCancelledCode};

    const std::shared_ptr<IdleConnections> idle = m_idle;
    const QString host = url.host();
    const auto port = quint16(url.port(80));
    const QString endpoint = host + QLatin1Char(':') + QString::number(port);
    const QByteArray message = requestMessage(request);
    const bool repeatable = request.method == "GET";

    for (bool again = false;; again = true) {
        std::unique_ptr<QTcpSocket> socket = again ? nullptr : idle->take(endpoint);
        const bool kept = socket != nullptr;
        if (!kept) {
            socket = std::make_unique<QTcpSocket>();
            socket->setProxy(QNetworkProxy::NoProxy);
            socket->setReadBufferSize(kReadBufferBytes);
        }
        auto attempt = exchange(socket.get(), host, port, message, cancel);
        ExchangeEnd end = co_await std::move(attempt);
        if (end.keepConnection)
            idle->keep(endpoint, std::move(socket));
        // A kept connection that ends before a byte of its answer was most likely closed by the service while it
        // stood idle, before the request reached it; but the service may also have read the request and closed
        // before answering, and nothing tells the two apart. Only a request that is safe to repeat goes once more,
        // on a new connection: any other fails, lest the service act on it twice.
        if (kept && end.silent && repeatable)
            continue;
        co_return std::move(end.result);
    }
}

} // namespace ombrix
