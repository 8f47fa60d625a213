#pragma once

#include "accounts/service/AccountsTransport.h"

#include <QList>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace ombrix::test {

// Answers the client from a queue, without a network, and keeps every request it was given.
class FakeAccountsTransport final : public AccountsTransport {
public:
    struct Answer {
        AccountsTransportResult result;
        std::chrono::milliseconds delay{0};
        bool hang = false; // answers only when cancelled
    };

    void answer(int status, QByteArray body, std::chrono::milliseconds delay = {}) {
        m_answers.append({AccountsTransportReply{status, std::move(body), false}, delay, false});
    }
    void answerTooLarge(int status) { m_answers.append({AccountsTransportReply{status, {}, true}, {}, false}); }
    void answerNotHttp() { m_answers.append({AccountsTransportReply{std::nullopt, "{}", false}, {}, false}); }
    void fail(qint64 code) { m_answers.append({AccountsTransportFailure{code}, {}, false}); }
    void hang() { m_answers.append({AccountsTransportFailure{}, {}, true}); }

    const QList<AccountsTransportRequest>& requests() const { return m_requests; }
    const AccountsTransportRequest& last() const { return m_requests.back(); }
    int cancelled() const { return m_cancelled; }

    QCoro::Task<AccountsTransportResult> send(AccountsTransportRequest request, CancelToken cancel) override {
        m_requests.append(request);
        Answer answer = m_answers.isEmpty() ? Answer{AccountsTransportReply{200, "{}", false}} : m_answers.takeFirst();
        if (answer.delay.count() > 0 || answer.hang) {
            CancelSignal wake; // any signal without arguments will do
            bool cancelled = false;
            cancel.onCancel(&wake, [&] {
                cancelled = true;
                QTimer::singleShot(0, &wake, [&wake] { emit wake.cancelled(); });
            });
            if (!cancelled) {
                if (!answer.hang)
                    QTimer::singleShot(answer.delay, &wake, [&wake] { emit wake.cancelled(); });
                co_await qCoro(&wake, &CancelSignal::cancelled);
            }
            if (cancelled) {
                ++m_cancelled;
                co_return AccountsTransportFailure{AccountsTransportFailure::kCancelledCode};
            }
        }
        co_return answer.result;
    }

private:
    QList<Answer> m_answers;
    QList<AccountsTransportRequest> m_requests;
    int m_cancelled = 0;
};

} // namespace ombrix::test
