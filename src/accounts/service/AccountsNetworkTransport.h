#pragma once

#include "accounts/service/AccountsTransport.h"

#include <memory>

namespace ombrix {

// The client's own road to the service: HTTP/1.1 over TCP, read on the caller's event loop, so that nothing reads
// an answer while the program does not take it. Connections are reused while their answers end cleanly; there is
// no proxy, no cache, no cookie, and no redirection is followed (a redirection reaches the client as its 3xx answer).
class AccountsNetworkTransport final : public AccountsTransport {
public:
    // Bodies past this size are cut off: nothing the service sends is that large, and memory stays bounded.
    static constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;
    // How far a connection reads ahead of the answer taken so far: the rest of an answer that never ends waits in
    // the system's socket buffer.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    // Connections kept open for the next exchanges with one service.
    static constexpr int kIdleConnections = 4;

    AccountsNetworkTransport();
    ~AccountsNetworkTransport() override;

    QCoro::Task<AccountsTransportResult> send(AccountsTransportRequest request, CancelToken cancel) override;

private:
    class IdleConnections;
    // Shared with the exchanges under way, which may end after the transport.
    std::shared_ptr<IdleConnections> m_idle;
};

} // namespace ombrix
