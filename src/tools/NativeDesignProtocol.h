#pragma once

#include "accounts/service/AccountsTransport.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace ombrix {

// The accounts service of the screenshot tool, inside the process: the client's requests are answered from a table
// of reply bodies by their decoded path alone (method, query, headers and body play no part), 200 with the body or
// 404 with "{}". No socket is ever opened, nothing is cached, and every exchange ends from the event loop.
class NativeDesignProtocol final : public AccountsTransport {
public:
    static inline const QByteArray kNotFoundBody = QByteArrayLiteral("{}");

    explicit NativeDesignProtocol(QMap<QString, QByteArray> replies);

    // The answer for one path, as `send` gives it.
    AccountsTransportReply answer(const QString& path) const;

    QCoro::Task<AccountsTransportResult> send(AccountsTransportRequest request, CancelToken cancel) override;

    // How many exchanges were answered, for the run's accounting and tests.
    int answered() const { return m_answered; }

private:
    QMap<QString, QByteArray> m_replies;
    int m_answered = 0;
};

} // namespace ombrix
