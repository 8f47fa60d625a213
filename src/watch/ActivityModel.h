#pragma once

#include "accounts/service/AccountsStore.h"
#include "watch/ActivityPage.h"
#include "watch/AgentsFrame.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace ombrix {

// What the activity window shows: the latest agents frame, the shared accounts store, and the two callbacks the
// application installs (bring a session's terminal forward; ask the engine to stop what ended sessions left). Every
// assignment of the frame is announced; the page is built afresh, at the current time, on every read. Main thread
// only.
class ActivityModel : public QObject {
    Q_OBJECT
public:
    using Open = std::function<void(qint32 pid)>;
    using Goodbye = std::function<void()>;
    // Wall time in epoch milliseconds.
    using Now = std::function<double()>;

    ActivityModel(AccountsStore* store, std::optional<AgentsFrame> frame, Open open, Goodbye goodbye, Now now = {},
                  QObject* parent = nullptr);

    const std::optional<AgentsFrame>& frame() const { return m_frame; }
    void setFrame(std::optional<AgentsFrame> frame);
    AccountsStore* store() const { return m_store; }

    ActivityPage page() const;

    // The stop button: asks the engine only when the page offers the stop and no accounts action runs; a refused
    // press is not kept for later.
    void sayGoodbye();
    // A session row was clicked.
    void open(qint32 pid) const;

signals:
    void frameChanged();

private:
    QPointer<AccountsStore> m_store;
    std::optional<AgentsFrame> m_frame;
    Open m_open;
    Goodbye m_goodbye;
    Now m_now;
};

} // namespace ombrix
