#include "tower/ui/TowerMenuView.h"

#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/MenuRow.h"
#include "tower/ui/UpdateRow.h"

#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QTextDocument>
#include <QWidgetAction>

#include <cmath>

namespace ombrix {

namespace {

// A menu entry's text is shown as written: "&" would otherwise mark a mnemonic and a tab a shortcut column.
QString entryText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")).replace('\t', ' '); }

// Tooltips may hold the engine's free text: shown as plain text, never as markup.
QString tipText(const QString& text) { return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal); }

QIcon iconOf(const TowerMenuImage& image, const QWidget* menu) {
    const QColor ink = image.ink == TowerMenuImage::Ink::orange
                           ? OmbPalette::of(KitEnvironment::scheme(menu)).soon.color()
                           : menu->palette().color(QPalette::WindowText);
    std::optional<QImage> drawn = Pixels::image(image.sprite, ink, TowerMenuImage::kScale);
    if (!drawn)
        return {};
    drawn->setDevicePixelRatio(TowerMenuImage::kScale);
    return QIcon(QPixmap::fromImage(*drawn));
}

} // namespace

TowerMenuView::TowerMenuView(TowerMenu* model, QObject* parent)
    : QObject(parent), m_model(model), m_menu(std::make_unique<QMenu>()) {
    m_menu->setToolTipsVisible(true);
    follow(m_menu.get());
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        if (m_model)
            m_model->aboutToOpen();
    });
    connect(m_menu.get(), &QMenu::aboutToHide, this, [this] {
        if (m_model)
            m_model->closed();
    });
    if (m_model) {
        connect(m_model, &TowerMenu::built, this, &TowerMenuView::draw);
        connect(m_model, &TowerMenu::dismiss, this, [this] { m_menu->close(); });
    }
}

TowerMenuView::~TowerMenuView() = default;

void TowerMenuView::popup(const QPoint& at) { m_menu->popup(at); }

MenuRow* TowerMenuView::rowOf(QAction* action) {
    auto* holder = qobject_cast<QWidgetAction*>(action);
    return holder ? qobject_cast<MenuRow*>(holder->defaultWidget()) : nullptr;
}

void TowerMenuView::draw() {
    // Every entry of the previous build goes, with its submenu and row views.
    for (QAction* action : m_menu->actions())
        if (QMenu* submenu = action->menu())
            submenu->deleteLater();
    m_menu->clear(); // deletes the entries, and with them their row views
    if (!m_model)
        return;
    fill(m_menu.get(), m_model->items());
    m_menu->setMinimumWidth(int(std::ceil(m_model->minimumWidth())));
}

void TowerMenuView::fill(QMenu* menu, const std::vector<TowerMenuItem>& items) {
    for (const TowerMenuItem& item : items) {
        switch (item.type) {
        case TowerMenuItem::Type::separator:
            menu->addSeparator();
            break;
        case TowerMenuItem::Type::plain:
            menu->addAction(plain(menu, item));
            break;
        case TowerMenuItem::Type::row:
        case TowerMenuItem::Type::update:
            menu->addAction(row(menu, item));
            break;
        }
    }
}

QAction* TowerMenuView::plain(QMenu* menu, const TowerMenuItem& item) {
    auto* action = new QAction(entryText(item.title), menu);
    action->setEnabled(item.enabled);
    if (item.image)
        action->setIcon(iconOf(*item.image, menu));
    if (item.toolTip)
        action->setToolTip(tipText(*item.toolTip));
    if (item.key)
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + item.key->toUpper()));
    if (item.submenu) {
        auto* submenu = new QMenu(menu);
        submenu->setToolTipsVisible(true);
        follow(submenu);
        fill(submenu, *item.submenu);
        action->setMenu(submenu);
    }
    if (item.action)
        connect(action, &QAction::triggered, action, [run = item.action] { run(); });
    return action;
}

QAction* TowerMenuView::row(QMenu* menu, const TowerMenuItem& item) {
    const std::shared_ptr<TowerMenuRow>& model = item.row;
    auto* action = new QWidgetAction(menu);
    MenuRow* view = item.type == TowerMenuItem::Type::update && model->update()
                        ? new UpdateRow(*model->update(), model->width())
                        : new MenuRow(model->content(), model->width());
    // The row tells its entry its title and check state; a disabled entry would grey the row view twice, so
    // entries stay enabled and the row decides whether a choice acts.
    view->setMenuItem(action);
    action->setDefaultWidget(view);
    if (model->toolTip)
        view->setToolTip(tipText(*model->toolTip));
    const std::weak_ptr<TowerMenuRow> weak = model;
    view->setOnClick([weak] {
        if (const auto shown = weak.lock())
            shown->click();
    });
    connect(action, &QAction::triggered, action, [weak, update = item.type == TowerMenuItem::Type::update] {
        const auto shown = weak.lock();
        if (!shown)
            return;
        const bool acts = update ? shown->itemEnabled() : shown->content().enabled && !shown->content().header;
        if (acts)
            shown->click();
    });
    model->changed = [weak, row = QPointer<MenuRow>(view), entry = QPointer<QAction>(action)] {
        const auto shown = weak.lock();
        if (!shown || !row)
            return;
        if (auto* update = qobject_cast<UpdateRow*>(row.data()); update && shown->update()) {
            update->setState(*shown->update());
            if (entry)
                entry->setText(entryText(shown->itemTitle()));
            return;
        }
        row->setContent(shown->content());
    };
    return action;
}

void TowerMenuView::follow(QMenu* menu) {
    connect(menu, &QMenu::hovered, this, [this, menu](QAction* action) { highlight(menu, action); });
    connect(menu, &QMenu::aboutToHide, this, [menu] {
        for (QAction* action : menu->actions())
            if (MenuRow* shown = rowOf(action))
                shown->setHighlighted(false);
    });
}

void TowerMenuView::highlight(QMenu* menu, QAction* hovered) {
    for (QAction* action : menu->actions()) {
        if (MenuRow* shown = rowOf(action))
            shown->setHighlighted(hovered ? action == hovered : shown->underPointer());
    }
}

} // namespace ombrix
