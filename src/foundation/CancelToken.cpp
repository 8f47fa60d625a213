/*
 * Tokens made by create() share one State whose flag and signal carry a cancel to every copy; a
 * default token has no State, so it never cancels, and onCancel on it neither runs nor connects
 * anything.
 */
#include "foundation/CancelToken.h"

namespace ombrix {

struct CancelToken::State {
    bool cancelled = false;
    CancelSignal signal;
};

CancelToken CancelToken::create() {
    CancelToken token;
    token.m_state = std::make_shared<State>();
    return token;
}

void CancelToken::cancel() const {
    if (!m_state || m_state->cancelled)
        return;
    // The flag is set before emitting, so an action that checks isCancelled already reads true.
    m_state->cancelled = true;
    emit m_state->signal.cancelled();
}

bool CancelToken::isCancelled() const { return m_state && m_state->cancelled; }

QMetaObject::Connection CancelToken::onCancel(QObject* context, std::function<void()> action) const {
    if (!m_state)
        return {};
    // The signal fires only once, so a late subscriber runs at once and gets an empty connection.
    if (m_state->cancelled) {
        action();
        return {};
    }
    return QObject::connect(&m_state->signal, &CancelSignal::cancelled, context, std::move(action),
                            Qt::SingleShotConnection);
}

} // namespace ombrix
