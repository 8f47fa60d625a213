#pragma once

#include "platform/ExportedMenu.h"
#include "platform/MenuHostBounds.h"
#include "tower/TowerMenu.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

namespace ombrix {

// The tower menu's entries in the menu that the status item exports to the tray's host (com.canonical.dbusmenu),
// kept in step with the model: each build, and each row that changes in place, goes to the host as the changes it
// makes. A host about to show the menu has it built anew and the page reloaded behind it, as opening the tower menu
// does. The entries take the bounds of the hosts that read them (GNOME Shell's), once a host of those has read them.
class TowerMenuExportView : public QObject {
    Q_OBJECT
public:
    // The longest a change waits before the menu follows it, and the least time between two followings.
    static constexpr std::chrono::milliseconds kFollowEvery{250};

    explicit TowerMenuExportView(TowerMenu* model, QObject* parent = nullptr);
    ~TowerMenuExportView() override;

    ExportedMenu* menu() { return &m_menu; }
    // What the menu shows may have changed (a frame, the page, the passing time): while hosts read the menu it is
    // built again for them when what it is made of changed, at most once every `kFollowEvery` for all that changed
    // meanwhile, so that a host shows it as it is before anyone opens it (a menu that grows while it shows scrolls
    // on some hosts). Not while the tower menu is open: its own opening and reload build it.
    void follow();

signals:
    // A host's opening of the menu was served: the entries it shows were built and the page reloaded behind them.
    void openingServed();

private:
    void draw();
    QCoro::Task<> reload();

    QPointer<TowerMenu> m_model;
    ExportedMenu m_menu;
    std::optional<MenuHostBounds> m_bounds;
    // A host may say twice that it opens the menu (AboutToShow and the "opened" event): one reload serves both.
    bool m_reloading = false;
    QTimer m_follow;
};

} // namespace ombrix
