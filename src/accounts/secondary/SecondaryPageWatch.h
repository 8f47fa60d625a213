#pragma once

#include "accounts/records/AccountsPageState.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace ombrix {

class AccountsStore;

// Tells a secondary screen when a page the store takes changes what the screen draws of it. The store takes a page
// every 15 seconds while the popover shows, and each one is another reading of the accounts (their quotas, their
// sessions, the moment they were read), which these screens do not show: drawn again for it, a screen would rebuild
// every row and move the keyboard for nothing. What a screen draws of the page is all of it but that reading, and the
// few words it takes from the reading (`fromAccounts`, read from the store). Main thread only.
class SecondaryPageWatch final : public QObject {
    Q_OBJECT
public:
    explicit SecondaryPageWatch(AccountsStore& store, std::function<QStringList()> fromAccounts = {},
                                QObject* parent = nullptr);

signals:
    void changed();

private:
    void take();

    QPointer<AccountsStore> m_store;
    std::function<QStringList()> m_fromAccounts;
    std::optional<AccountsPageState> m_page; // the page last taken, without its reading of the accounts
    QStringList m_words;                     // and what the screen takes from that reading
};

} // namespace ombrix
