#pragma once

#include "accounts/moves/NativeResumeRequest.h"
#include "accounts/records/AccountsMoveAsk.h"
#include "accounts/records/AccountsMoveState.h"
#include "accounts/service/AccountsStore.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace ombrix {

// One move of a conversation, from its start request to its end, and what the views show of it: the last state the
// service reported, the last failure's text and whether the user has reviewed the result.
//
// The store's map and the running move share the operation, so a move goes on after its panel closes and after the
// store lets it go; nothing cancels it. The move holds its client strongly and the store only through the store's
// life: once the store is gone, the move ends without a word. Main thread only.
class NativeMoveOperation final : public QObject, public std::enable_shared_from_this<NativeMoveOperation> {
    Q_OBJECT
    struct Token {};

public:
    // The pause before each status request.
    static constexpr std::chrono::milliseconds kStatusInterval{1'000};
    // Status requests that may miss in a row (JSON null or a failure) before the move is given up for lost: about
    // half a minute of a ticket the service no longer knows, such as one that died with a restarted engine.
    static constexpr int kMissesBeforeLost = 30;

    // An operation is always shared: its running move holds it.
    static std::shared_ptr<NativeMoveOperation> create(NativeResumeRequest request);
    // An operation that is never started and shows `state` as if the service had reported it: the design tools
    // stage the move screens with it.
    static std::shared_ptr<NativeMoveOperation> staged(NativeResumeRequest request,
                                                       std::optional<AccountsMoveState> state);
    NativeMoveOperation(Token, NativeResumeRequest request);

    const NativeResumeRequest& request() const { return m_request; }
    const std::optional<AccountsMoveState>& state() const { return m_state; }
    const std::optional<QString>& error() const { return m_error; }
    bool reviewed() const { return m_reviewed; }
    void setReviewed(bool reviewed);
    bool started() const { return m_started; }
    // The move was given up: its status could no longer be had. Its last state stays as it was reported.
    bool lost() const { return m_lost; }

    // Still under way as far as the views can tell: the last phase is exactly "running", or the start request is
    // still out (neither a state nor an error yet). A lost move is not running.
    bool running() const;

    // Starts the move described by `ask` with `api`, reporting to `store`; returns at once. Runs once, ever: a
    // second call, during or after the move, does nothing.
    void start(AccountsMoveAsk ask, std::shared_ptr<AccountsAPI> api, AccountsStore& store);

signals:
    // After every change of `state`, `error`, `reviewed` or `lost`.
    void changed();

private:
    static QCoro::Task<> follow(std::shared_ptr<NativeMoveOperation> self, AccountsMoveAsk ask,
                                std::shared_ptr<AccountsAPI> api, AccountsStore* store, AccountsStore::Life alive);
    void setState(std::optional<AccountsMoveState> state);
    void setError(std::optional<QString> error);
    void setLost();
    // The end of a move that was followed to its end: its notice, then the resting sessions and the page again.
    static QCoro::Task<> report(std::shared_ptr<NativeMoveOperation> self, AccountsStore* store,
                                AccountsStore::Life alive);

    const NativeResumeRequest m_request;
    std::optional<AccountsMoveState> m_state;
    std::optional<QString> m_error;
    bool m_reviewed = false;
    bool m_started = false;
    bool m_lost = false;

    friend class NativeMoveOperationProbe; // tests stage an operation in any of its states
};

} // namespace ombrix
