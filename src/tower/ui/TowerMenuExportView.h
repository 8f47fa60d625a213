#pragma once

#include "tower/TowerMenu.h"
#include "tower/TowerMenuExport.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace ombrix {

// The tower menu's entries in a plain menu that the status item exports to the tray host
// (com.canonical.dbusmenu), kept in step with the model: each build of the model changes the entries in place, so a
// host showing the menu sees only what changed, and nothing is made between builds. The host asking to show the
// menu builds the model anew, as opening the tower menu does. The menu itself never shows on screen.
class TowerMenuExportView : public QObject {
    Q_OBJECT
public:
    explicit TowerMenuExportView(TowerMenu* model, QObject* parent = nullptr);
    ~TowerMenuExportView() override;

    QMenu* menu() const { return m_menu.get(); }

    // An entry's text as the exported menu carries it: the host reads one underscore as a mnemonic's mark, and Qt
    // turns the first "&" of an entry's text into one.
    static QString exported(QString text);

private:
    void draw();
    void sync(QMenu* menu, const std::vector<TowerMenuExport::Entry>& entries);
    QAction* make(QMenu* menu, const TowerMenuExport::Entry& entry);
    void bind(QAction* action, const TowerMenuExport::Entry& entry);
    void discard(QAction* action);

    QPointer<TowerMenu> m_model;
    std::unique_ptr<QMenu> m_menu;
    // What each entry runs, from the latest build.
    QHash<QAction*, std::function<void()>> m_runs;
};

} // namespace ombrix
