#include "accounts/service/AccountsNetworkTransport.h"

#include "accounts/service/AccountsAPIError.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

namespace ombrix {

namespace {

// The URL error codes that match Qt's failures below HTTP; everything else is -1.
qint64 urlErrorCode(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return -1004; // cannot connect to host
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return -1005; // connection lost
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return -1003; // cannot find host
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return AccountsAPIError::kTimedOutCode;
    case QNetworkReply::OperationCanceledError:
        return AccountsTransportFailure::kCancelledCode;
    case QNetworkReply::SslHandshakeFailedError:
        return -1200; // secure connection failed
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return -1009; // not connected
    case QNetworkReply::TooManyRedirectsError:
        return -1007; // too many redirects
    case QNetworkReply::ProtocolUnknownError:
        return -1002; // unsupported URL
    case QNetworkReply::ProtocolFailure:
        return -1017; // cannot parse response
    default:
        return -1;
    }
}

// Failures of the connection itself, as opposed to an HTTP answer that Qt also reports as an error (4xx, 5xx).
bool failedBelowHttp(QNetworkReply::NetworkError error) {
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

} // namespace

AccountsNetworkTransport::AccountsNetworkTransport() : m_manager(std::make_unique<QNetworkAccessManager>()) {
    m_manager->setProxy(QNetworkProxy::NoProxy);
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_manager->setCache(nullptr);
}

AccountsNetworkTransport::~AccountsNetworkTransport() = default;

QCoro::Task<AccountsTransportResult> AccountsNetworkTransport::send(AccountsTransportRequest request,
                                                                    CancelToken cancel) {
    QNetworkRequest http(request.url);
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    http.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    http.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    http.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    http.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : request.headers)
        http.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        request.body ? m_manager->sendCustomRequest(http, request.method, *request.body)
                     : m_manager->sendCustomRequest(http, request.method),
        [](QNetworkReply* done) { done->deleteLater(); });
    // What listens to the reply here goes with this call. The reply's own links stay: through them an abort, or the
    // reply's end, reaches Qt's network thread, which then drops the request and closes its connection; cutting
    // them all would leave that connection open, still reading an answer that nobody takes.
    QObject listener;

    // Qt's network thread reads no further than this ahead of us, so an answer that never ends waits in the socket
    // instead of in memory, and the cap below is met as the bytes arrive.
    reply->setReadBufferSize(kReadBufferBytes);
    QByteArray body;
    bool tooLarge = false;
    // Past the cap nothing more is read: the abort closes the connection, which ends the exchange and stops the
    // service's writing. It waits for the event loop like the cancel below.
    const auto refuse = [&body, &tooLarge, device = reply.get()] {
        tooLarge = true;
        body = QByteArray();
        QMetaObject::invokeMethod(device, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto take = [&body, &tooLarge, refuse, device = reply.get()] {
        if (tooLarge)
            return;
        if (body.size() + device->bytesAvailable() > kMaxBodyBytes)
            refuse();
        else
            body += device->readAll();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &listener,
                     [&tooLarge, refuse, device = reply.get()] {
                         const QVariant length = device->header(QNetworkRequest::ContentLengthHeader);
                         if (!tooLarge && length.isValid() && length.toLongLong() > kMaxBodyBytes)
                             refuse();
                     });
    QObject::connect(reply.get(), &QIODevice::readyRead, &listener, take);
    bool cancelled = false;
    // The abort waits for the event loop: ending the exchange inside cancel() would unwind the caller's frames
    // while the time limit or the caller's switch is still being handled.
    cancel.onCancel(&listener, [&cancelled, device = reply.get()] {
        cancelled = true;
        QMetaObject::invokeMethod(device, &QNetworkReply::abort, Qt::QueuedConnection);
    });

    if (!reply->isFinished()) {
        if (cancelled) // turned before sending; dropping the reply aborts it
            co_return AccountsTransportFailure{AccountsTransportFailure::kCancelledCode};
        co_await reply.get();
    }

    // An answer that finished before the abort came round stands; an aborted one reads as cancelled below.
    const auto error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->isOpen())
        take();
    if (tooLarge) {
        if (!status.isValid())
            co_return AccountsTransportFailure{-1};
        co_return AccountsTransportReply{status.toInt(), {}, true};
    }
    if (failedBelowHttp(error))
        co_return AccountsTransportFailure{urlErrorCode(error)};
    if (status.isValid())
        co_return AccountsTransportReply{status.toInt(), std::move(body), false};
    if (error != QNetworkReply::NoError)
        co_return AccountsTransportFailure{urlErrorCode(error)};
    co_return AccountsTransportReply{std::nullopt, std::move(body), false};
}

} // namespace ombrix
