#pragma once

#include "accounts/service/AccountsStoreRig.h"
#include "accounts/window/ui/NativeAccountsRoot.h"

#include <QCoreApplication>

#include <memory>

namespace ombrix::test {

// The moment the window tests' pages are read.
inline constexpr double kAt = kFixtureAt;

// The fixture page in `locale`, read at kAt, then changed by `edit`.
inline AccountsPageState pageState(const QString& locale = QStringLiteral("en_US"),
                                   const std::function<void(AccountsPageState&)>& edit = {}) {
    return fixturePage([&](AccountsPageState& p) {
        p.locale = locale;
        p.view.at = kAt;
        if (edit)
            edit(p);
    });
}

// Delivers what the widgets posted to themselves, a few rounds deep (a layout posts a layout).
inline void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A window on a store with a client: the rigs of the window tests make the root, this opens its routes and finds
// the page it shows.
struct WindowRig {
    StoreRig rig;
    std::unique_ptr<NativeAccountsRoot> root;

    AccountsStore& store() { return *rig.store; }
    void go(const AccountsRoute& route) {
        rig.store->showDesignRoute(route);
        settle();
    }
    template <class Page>
    Page* page() const {
        return dynamic_cast<Page*>(root->page());
    }
};

} // namespace ombrix::test
