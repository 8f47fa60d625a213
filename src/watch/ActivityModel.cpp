/*
 * Holds what the activity window reads and passes on its two user actions. page() rebuilds the
 * page from the current frame, store and clock on every call. sayGoodbye and open forward to the
 * installed callbacks, either of which may be empty.
 */
#include "watch/ActivityModel.h"

#include "accounts/service/AccountsStore.h"

#include <QDateTime>

namespace ombrix {

ActivityModel::ActivityModel(AccountsStore* store, std::optional<AgentsFrame> frame, Open open, Goodbye goodbye,
                             Now now, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_frame(std::move(frame)),
      m_open(std::move(open)),
      m_goodbye(std::move(goodbye)),
      m_now(std::move(now)) {
    // An empty clock falls back to Qt's wall time, so page() can always call m_now.
    if (!m_now)
        m_now = [] { return double(QDateTime::currentMSecsSinceEpoch()); };
}

void ActivityModel::setFrame(std::optional<AgentsFrame> frame) {
    m_frame = std::move(frame);
    emit frameChanged();
}

ActivityPage ActivityModel::page() const {
    // The store is held by a QPointer: once it is destroyed, the page is empty and sayGoodbye does
    // nothing.
    if (!m_store)
        return {};
    return ActivityPage::of(m_frame, *m_store, m_now());
}

void ActivityModel::sayGoodbye() {
    if (!m_store || !page().canStop() || m_store->busy())
        return;
    if (m_goodbye)
        m_goodbye();
}

void ActivityModel::open(qint32 pid) const {
    if (m_open)
        m_open(pid);
}

} // namespace ombrix
