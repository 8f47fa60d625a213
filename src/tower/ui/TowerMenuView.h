#pragma once

#include "platform/ui/PanelMenu.h"
#include "tower/TowerMenu.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QAction;

namespace ombrix {

class MenuRow;

// The tower menu on screen: our own menu, its rows drawn by menu row views in widget actions (a tray's exported
// menu cannot carry them). It draws the model's items each time the model builds them, also while open, tells the
// model when the menu opens and closes, and follows the pointer and the keyboard with the rows' highlight.
//
// A build while the menu is open changes the entries in place: an entry of the same kind at the same place is kept
// and given the new build's content, others are added before the old ones go. The open menu thus never empties,
// which would take its window off the screen for a moment and with it the pointer and keyboard grab of the popup.
class TowerMenuView : public QObject {
    Q_OBJECT
public:
    explicit TowerMenuView(TowerMenu* model, QObject* parent = nullptr);
    ~TowerMenuView() override;

    PanelMenu* menu() const { return m_menu.get(); }
    // Opens the menu beside the panel that holds `anchor`, in screen coordinates.
    void popupBeside(const QRectF& anchor);
    // Opens the menu with its top-left corner at `at`, as Qt places menus: for pictures of the menu.
    void popup(const QPoint& at);
    // While closed: builds and draws the menu once, unseen, so that its first opening finds ready what it would
    // make for the first time (row views, fonts, pictures). The opening builds it anew all the same.
    void prepare();

    // The menu row view of an entry, or none for a plain entry.
    static MenuRow* rowOf(QAction* action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draw();
    void sync(QMenu* menu, const std::vector<TowerMenuItem>& items);
    QAction* make(QMenu* menu, const TowerMenuItem& item);
    void bindPlain(QAction* action, QMenu* menu, const TowerMenuItem& item);
    void bindRow(QAction* action, const TowerMenuItem& item, bool kept);
    void alignRows();
    void follow(QMenu* menu);
    void highlight(QMenu* menu, QAction* hovered);

    QPointer<TowerMenu> m_model;
    std::unique_ptr<PanelMenu> m_menu;
};

} // namespace ombrix
