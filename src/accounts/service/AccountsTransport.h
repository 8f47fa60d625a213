#pragma once

#include "foundation/CancelToken.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <variant>

namespace ombrix {

// One exchange with the accounts service, formed by the client. `url` carries the access token: it is never shown
// or logged. `path` and `query` (the items after the token, in the order sent) are the same request, decoded, for
// transports that answer without a network.
struct AccountsTransportRequest {
    QByteArray method; // "GET" or "POST"
    QUrl url;
    QString path;
    QList<std::pair<QString, QString>> query;
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
};

// An answer arrived. `status` is absent when the answer was not an HTTP one; `bodyTooLarge` says the body was cut
// off at the transport's cap and must not be read.
struct AccountsTransportReply {
    std::optional<int> status;
    QByteArray body;
    bool bodyTooLarge = false;
};

// The exchange failed below HTTP, with a URL error code (kCancelledCode when it was cancelled).
struct AccountsTransportFailure {
    static constexpr qint64 kCancelledCode = -999;
    qint64 code = -1;
};

using AccountsTransportResult = std::variant<AccountsTransportReply, AccountsTransportFailure>;

// What carries the client's requests: the network, or fixtures. A transport must end an exchange promptly, with
// kCancelledCode, once `cancel` is turned (the client's time limit relies on it), and end it from the event loop,
// never from inside the cancel itself.
class AccountsTransport {
public:
    virtual ~AccountsTransport() = default;
    virtual QCoro::Task<AccountsTransportResult> send(AccountsTransportRequest request, CancelToken cancel) = 0;
};

} // namespace ombrix
