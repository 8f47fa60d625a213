#pragma once

#include "accounts/service/AccountsTransport.h"

#include <QNetworkAccessManager>

#include <memory>

namespace ombrix {

// The client's own road to the service: one network access manager, so connections are reused, with no proxy, no
// cache, no cookies and no redirections followed (a redirection reaches the client as its 3xx answer).
class AccountsNetworkTransport final : public AccountsTransport {
public:
    // Bodies past this size are cut off: nothing the service sends is that large, and memory stays bounded.
    static constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;
    // How far Qt's network thread may read ahead of the body taken so far.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;

    AccountsNetworkTransport();
    ~AccountsNetworkTransport() override;

    QCoro::Task<AccountsTransportResult> send(AccountsTransportRequest request, CancelToken cancel) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace ombrix
