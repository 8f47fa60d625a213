#pragma once

#include "tower/TowerMenu.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;

namespace ombrix {

class MenuRow;

// The tower menu on screen: our own QMenu, its rows drawn by menu row views in widget actions (a tray's exported
// menu cannot carry them). It draws the model's items each time the model builds them, also while open, tells the
// model when the menu opens and closes, and follows the pointer with the rows' highlight.
class TowerMenuView : public QObject {
    Q_OBJECT
public:
    explicit TowerMenuView(TowerMenu* model, QObject* parent = nullptr);
    ~TowerMenuView() override;

    QMenu* menu() const { return m_menu.get(); }
    // Opens the menu with its top-left corner at `at`, in screen coordinates: under the status item.
    void popup(const QPoint& at);

    // The menu row view of an entry, or none for a plain entry.
    static MenuRow* rowOf(QAction* action);

private:
    void draw();
    void fill(QMenu* menu, const std::vector<TowerMenuItem>& items);
    QAction* plain(QMenu* menu, const TowerMenuItem& item);
    QAction* row(QMenu* menu, const TowerMenuItem& item);
    void follow(QMenu* menu);
    void highlight(QMenu* menu, QAction* hovered);

    QPointer<TowerMenu> m_model;
    std::unique_ptr<QMenu> m_menu;
};

} // namespace ombrix
