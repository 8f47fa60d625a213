#include "tools/NativeDesignProtocol.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace ombrix {

NativeDesignProtocol::NativeDesignProtocol(QMap<QString, QByteArray> replies) : m_replies(std::move(replies)) {}

AccountsTransportReply NativeDesignProtocol::answer(const QString& path) const {
    const auto found = m_replies.constFind(path);
    if (found == m_replies.cend())
        return AccountsTransportReply{404, kNotFoundBody, false};
    return AccountsTransportReply{200, *found, false};
}

QCoro::Task<AccountsTransportResult> NativeDesignProtocol::send(AccountsTransportRequest request, CancelToken cancel) {
    // The client awaits the answer before it can be given; a reply from the event loop's next turn keeps every
    // exchange in the order a real one takes.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (cancel.isCancelled())
        co_return AccountsTransportFailure{AccountsTransportFailure::kCancelledCode};
    ++m_answered;
    co_return answer(request.path);
}

} // namespace ombrix
