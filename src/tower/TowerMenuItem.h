#pragma once

#include "accounts/service/AccountsGesture.h"
#include "accounts/service/AccountsRoute.h"
#include "design/MenuRowContent.h"
#include "design/Pixels.h"
#include "tower/UpdateRowState.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ombrix {

// A small sprite beside a plain entry of the tower menu: 11 × 11 points, two pixels a cell.
struct TowerMenuImage {
    enum class Ink {
        text,   // tinted like the menu's text
        orange, // keeps the palette's orange
    };
    static constexpr int kScale = 2;

    Pixels::Sprite sprite;
    Ink ink = Ink::text;

    friend bool operator==(const TowerMenuImage&, const TowerMenuImage&) = default;
};

// The screen an entry opens in the accounts popover.
struct TowerMenuDoor {
    AccountsRoute route;
};

// One session to bring forward: by the process that runs it (its terminal window is activated) or, without one,
// by the engine's target (the engine opens it in the first known terminal).
struct TowerMenuCall {
    std::optional<QString> target;
    std::optional<qint32> pid;
    friend bool operator==(const TowerMenuCall&, const TowerMenuCall&) = default;
};

// The suggested move of a kind as the menu showed it, compared with the current one before acting.
struct TowerMenuShown {
    QString kind;
    AccountsGesture gesture;
};

// One row of the tower menu drawn by a menu row view: its content, which may change while the menu is open, and
// what a click does. The menu's build owns it; actions and views hold it weakly.
class TowerMenuRow {
public:
    TowerMenuRow(MenuRowContent content, qreal width) : m_content(std::move(content)), m_width(width) {}

    const MenuRowContent& content() const { return m_content; }
    // Tells the view only when the content differs.
    void setContent(const MenuRowContent& content);
    void setSource(std::function<MenuRowContent()> source) { m_source = std::move(source); }
    // Takes fresh content from the source, when there is one.
    void reload();
    qreal width() const { return m_width; }

    std::optional<QString> toolTip;
    // What choosing the row does; its view runs it on a click only while the row is enabled and not a header.
    std::function<void()> onClick;
    void click() const;

    // The update row: the state last asked of it, which its view keeps on screen by its own timing, and its entry's
    // title and enabled flag, which follow at once.
    const std::optional<UpdateRowState>& update() const { return m_update; }
    void setUpdate(const UpdateRowState& state);
    const QString& itemTitle() const { return m_itemTitle; }
    bool itemEnabled() const { return m_itemEnabled; }
    void setItem(QString title, bool enabled) {
        m_itemTitle = std::move(title);
        m_itemEnabled = enabled;
    }

    // Set by the view that draws the row: called after every change above.
    std::function<void()> changed;
    // Set by the menu that made the row: called after every change above, for the copies of the menu.
    std::function<void()> menuChanged;

private:
    void tell() const {
        if (changed)
            changed();
        if (menuChanged)
            menuChanged();
    }

    MenuRowContent m_content;
    qreal m_width = 0;
    std::function<MenuRowContent()> m_source;
    std::optional<UpdateRowState> m_update;
    QString m_itemTitle;
    bool m_itemEnabled = true;
};

// One entry of the tower menu as its build made it.
struct TowerMenuItem {
    enum class Type {
        separator,
        plain,  // a title, perhaps an image, a tooltip, a key and a submenu
        row,    // drawn by a menu row view
        update, // the update row
    };

    Type type = Type::plain;
    QString title;
    bool enabled = true;
    std::optional<TowerMenuImage> image;
    std::optional<QString> toolTip;
    // Chosen with Ctrl and this key.
    std::optional<QChar> key;
    // What choosing the entry does; none for an entry that only informs.
    std::function<void()> action;
    // The screen the entry or row opens.
    std::optional<TowerMenuDoor> door;
    std::optional<TowerMenuCall> call;
    std::optional<std::vector<TowerMenuItem>> submenu;
    std::shared_ptr<TowerMenuRow> row; // row and update entries
    // A switch: its row shows a check mark while it is on, and choosing it turns it over.
    bool toggles = false;

    bool checked() const { return row && row->content().checked; }
};

} // namespace ombrix
