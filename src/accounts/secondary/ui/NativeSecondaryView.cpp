#include "accounts/secondary/ui/NativeSecondaryView.h"

#include "accounts/secondary/ui/NativeComputersView.h"
#include "accounts/secondary/ui/NativeFleetView.h"
#include "accounts/secondary/ui/NativeLoginView.h"
#include "accounts/secondary/ui/NativeReadyView.h"
#include "accounts/service/AccountsStore.h"

#include <QEvent>
#include <QVBoxLayout>

namespace ombrix {

NativeSecondaryView::Screens NativeSecondaryView::standardScreens(NativeFleetFlow::ResumeMaker resume) {
    Screens screens;
    screens.login = [](AccountsStore& store, std::optional<LoginPhase> phase) -> NativePage* {
        return new NativeLoginView(store, std::move(phase));
    };
    screens.computers = [](AccountsStore& store, std::optional<AccountsLinkState> link) -> NativePage* {
        return new NativeComputersView(store, std::move(link));
    };
    screens.fleet = [resume = std::move(resume)](AccountsStore& store) -> NativePage* {
        return new NativeFleetView(store, resume);
    };
    screens.ready = [](AccountsStore& store) -> NativePage* { return new NativeReadyView(store); };
    return screens;
}

NativeSecondaryView::NativeSecondaryView(AccountsStore& store, QWidget* parent)
    : NativeSecondaryView(store, standardScreens(), parent) {}

NativeSecondaryView::NativeSecondaryView(AccountsStore& store, NativeFleetFlow::ResumeMaker resume, QWidget* parent)
    : NativeSecondaryView(store, standardScreens(std::move(resume)), parent) {}

NativeSecondaryView::NativeSecondaryView(AccountsStore& store, Screens screens, QWidget* parent)
    : NativePage(parent), m_store(&store), m_screens(std::move(screens)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&store, &AccountsStore::routeChanged, this, &NativeSecondaryView::follow);
    follow();
}

bool NativeSecondaryView::isSecondary(const AccountsRoute& route) {
    switch (route.kind()) {
    case AccountsRoute::Kind::add:
    case AccountsRoute::Kind::computers:
    case AccountsRoute::Kind::fleet:
    case AccountsRoute::Kind::ready:
        return true;
    default:
        return false;
    }
}

void NativeSecondaryView::follow() {
    if (!m_store)
        return;
    const AccountsRoute route = m_store->route();
    // The store announces every assignment; the screen and its state stay until the route really changes, or the
    // route is opened again behind a closed window.
    const bool sameRoute = m_route && *m_route == route;
    if (sameRoute && !returnsAfresh())
        return;
    m_route = route;
    // Goes later, not now: the screen built in its stead reads from it where the keyboard stood.
    const QPointer<NativePage> earlier = sameRoute ? m_screen : nullptr;
    if (m_screen) {
        // Later, not now: the route may change from inside one of the screen's own handlers.
        m_screen->hide();
        layout()->removeWidget(m_screen);
        m_screen->deleteLater();
        m_screen = nullptr;
    }
    m_screenSeen = false;
    if (NativePage* screen = make(route)) {
        m_screen = screen;
        screen->setParent(this);
        screen->installEventFilter(this);
        layout()->addWidget(screen);
        connect(screen, &NativePage::arrived, this, &NativeSecondaryView::followAwaiting);
        connect(screen, &NativePage::placedKeyboard, this, &NativePage::placedKeyboard);
        connect(screen, &NativePage::returnedKeyboard, this, &NativePage::returnedKeyboard);
        if (earlier)
            screen->takeKeyboardFrom(*earlier);
        screen->show();
    }
    followAwaiting();
}

bool NativeSecondaryView::returnsAfresh() const {
    // On view, the screen is what the user is looking at: built afresh, it would drop to its spinner and grow back.
    // Never on view, it holds nothing earlier than the opening under way, which may be waiting for its answer.
    return m_screen && m_screenSeen && !m_screen->isVisible() && !m_screen->holdsWork();
}

bool NativeSecondaryView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_screen && event->type() == QEvent::Show)
        m_screenSeen = true;
    return NativePage::eventFilter(watched, event);
}

void NativeSecondaryView::prefetch() {
    if (m_screen)
        m_screen->prefetch();
}

void NativeSecondaryView::dropPrefetch() {
    if (m_screen)
        m_screen->dropPrefetch();
}

NativePage* NativeSecondaryView::make(const AccountsRoute& route) {
    AccountsStore& store = *m_store;
    switch (route.kind()) {
    case AccountsRoute::Kind::add:
        return m_screens.login ? m_screens.login(store, store.designLogin()) : nullptr;
    case AccountsRoute::Kind::computers:
        return m_screens.computers ? m_screens.computers(store, store.designLink()) : nullptr;
    case AccountsRoute::Kind::fleet:
        return m_screens.fleet ? m_screens.fleet(store) : nullptr;
    case AccountsRoute::Kind::ready:
        return m_screens.ready ? m_screens.ready(store) : nullptr;
    default:
        return nullptr;
    }
}

} // namespace ombrix
