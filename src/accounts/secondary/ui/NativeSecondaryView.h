#pragma once

#include "accounts/records/AccountsLinkState.h"
#include "accounts/records/LoginPhase.h"
#include "accounts/secondary/NativeFleetFlow.h"
#include "accounts/service/AccountsRoute.h"
#include "accounts/window/ui/NativeAccountsSlots.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace ombrix {

class AccountsStore;

// The accounts window's page for the secondary routes: the sign-in screen on `add`, the linked computers on
// `computers`, the sessions of every computer on `fleet` and the readiness checklist on `ready`; nothing on any
// other route. It adds no padding, title or background: the window and each screen lay themselves out.
//
// A screen is built afresh each time its route is entered and discarded, with all it loaded, when the route
// changes. Hiding the window does not discard it: a sign-in or a link in progress goes on while the popover is
// closed. But the route opened again while the window is hidden is a return to it: a screen that has been on view
// is built afresh and loads again, rather than open on what it loaded for an earlier opening and change in front of
// the user; one that holds work of the user's is kept. The screen built afresh gives the keyboard back to the control
// it was on. It awaits what the screen shown awaits.
class NativeSecondaryView : public NativePage {
    Q_OBJECT
public:
    // How each screen is made. The sign-in and computers screens start from the store's staged phase and link
    // state, read at the moment the screen is built. A missing maker leaves its route empty.
    struct Screens {
        std::function<NativePage*(AccountsStore&, std::optional<LoginPhase>)> login;
        std::function<NativePage*(AccountsStore&, std::optional<AccountsLinkState>)> computers;
        std::function<NativePage*(AccountsStore&)> fleet;
        std::function<NativePage*(AccountsStore&)> ready;
    };
    // The application's own screens. The fleet's "Bring to this computer…" makes its request with `resume`; without
    // one it offers nothing.
    static Screens standardScreens(NativeFleetFlow::ResumeMaker resume = {});

    explicit NativeSecondaryView(AccountsStore& store, QWidget* parent = nullptr);
    NativeSecondaryView(AccountsStore& store, NativeFleetFlow::ResumeMaker resume, QWidget* parent = nullptr);
    NativeSecondaryView(AccountsStore& store, Screens screens, QWidget* parent = nullptr);

    // The screen shown now; null on a route without one.
    NativePage* screen() const { return m_screen; }
    bool awaiting() const override { return m_screen && m_screen->awaiting(); }
    void prefetch() override;
    void dropPrefetch() override;
    // Whether `route` is one of the four this view shows a screen for.
    static bool isSecondary(const AccountsRoute& route);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    // Whether the screen shown now is one the route opened again replaces.
    bool returnsAfresh() const;
    NativePage* make(const AccountsRoute& route);

    QPointer<AccountsStore> m_store;
    Screens m_screens;
    std::optional<AccountsRoute> m_route; // the route the current screen was built for
    QPointer<NativePage> m_screen;
    bool m_screenSeen = false; // the screen has been on view: what it loaded, someone saw
};

} // namespace ombrix
