/*
 * Keeps the store's last page with its account reading blanked, plus the words the screen takes
 * from that reading, and emits changed only when either differs from what was kept.
 */
#include "accounts/secondary/SecondaryPageWatch.h"

#include "accounts/service/AccountsStore.h"

#include <utility>

namespace ombrix {

namespace {

std::optional<AccountsPageState> withoutReading(std::optional<AccountsPageState> page) {
    if (page)
        page->view = {};
    return page;
}

} // namespace

SecondaryPageWatch::SecondaryPageWatch(AccountsStore& store, std::function<QStringList()> fromAccounts, QObject* parent)
    : QObject(parent),
      m_store(&store),
      m_fromAccounts(std::move(fromAccounts)),
      m_page(withoutReading(store.state())),
      m_words(m_fromAccounts ? m_fromAccounts() : QStringList()) {
    connect(&store, &AccountsStore::stateChanged, this, &SecondaryPageWatch::take);
}

void SecondaryPageWatch::take() {
    if (!m_store)
        return;
    auto page = withoutReading(m_store->state());
    QStringList words = m_fromAccounts ? m_fromAccounts() : QStringList();
    // A page that is equal apart from its reading still signals when the words taken from that
    // reading have moved.
    if (page == m_page && words == m_words)
        return;
    m_page = std::move(page);
    m_words = std::move(words);
    emit changed();
}

} // namespace ombrix
