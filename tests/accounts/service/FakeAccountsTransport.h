#pragma once

#include "accounts/service/AccountsTransport.h"
#include "foundation/AccountsClock.h"

#include <QList>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <chrono>
#include <memory>

namespace ombrix::test {

// Answers the client from a queue, without a network, and keeps every request it was given. A delayed answer waits
// on `clock`: a test that hands in a clock it moves by hand decides when each answer arrives.
class FakeAccountsTransport final : public AccountsTransport {
public:
    struct Answer {
        AccountsTransportResult result;
        std::chrono::milliseconds delay{0};
        bool hang = false; // answers only when cancelled
    };

    explicit FakeAccountsTransport(std::shared_ptr<AccountsClock> clock = AccountsClock::system())
        : m_clock(std::move(clock)) {}

    void answer(int status, QByteArray body, std::chrono::milliseconds delay = {}) {
        m_answers.append({AccountsTransportReply{status, std::move(body), false}, delay, false});
    }
    void answerTooLarge(int status) { m_answers.append({AccountsTransportReply{status, {}, true}, {}, false}); }
    void answerNotHttp() { m_answers.append({AccountsTransportReply{std::nullopt, "{}", false}, {}, false}); }
    void fail(qint64 code) { m_answers.append({AccountsTransportFailure{code}, {}, false}); }
    void hang() { m_answers.append({AccountsTransportFailure{}, {}, true}); }

    const QList<AccountsTransportRequest>& requests() const { return m_requests; }
    // Answers given in and not asked for yet.
    qsizetype queued() const { return m_answers.size(); }
    const AccountsTransportRequest& last() const { return m_requests.back(); }
    int cancelled() const { return m_cancelled; }

    QCoro::Task<AccountsTransportResult> send(AccountsTransportRequest request, CancelToken cancel) override {
        m_requests.append(request);
        Answer answer = m_answers.isEmpty() ? Answer{AccountsTransportReply{200, "{}", false}} : m_answers.takeFirst();
        bool cancelled = false;
        if (answer.hang)
            cancelled = co_await untilCancelled(cancel);
        else if (answer.delay.count() > 0)
            cancelled = !co_await m_clock->sleep(answer.delay, cancel);
        if (cancelled) {
            // A clock moved by hand ends its wait inside the cancel; a transport ends from the event loop.
            co_await nextTurn();
            ++m_cancelled;
            co_return AccountsTransportFailure{AccountsTransportFailure::kCancelledCode};
        }
        co_return answer.result;
    }

private:
    static QCoro::Task<bool> untilCancelled(CancelToken cancel) {
        CancelSignal wake; // any signal without arguments will do
        cancel.onCancel(&wake, [&wake] { emit wake.cancelled(); });
        if (!cancel.isCancelled())
            co_await qCoro(&wake, &CancelSignal::cancelled);
        co_return true;
    }

    static QCoro::Task<> nextTurn() {
        CancelSignal wake;
        QTimer::singleShot(0, &wake, [&wake] { emit wake.cancelled(); });
        co_await qCoro(&wake, &CancelSignal::cancelled);
    }

    std::shared_ptr<AccountsClock> m_clock;
    QList<Answer> m_answers;
    QList<AccountsTransportRequest> m_requests;
    int m_cancelled = 0;
};

} // namespace ombrix::test
