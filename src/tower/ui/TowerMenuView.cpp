#include "tower/ui/TowerMenuView.h"

#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/MenuRow.h"
#include "platform/ui/PanelMenu.h"
#include "tower/ui/UpdateRow.h"

#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QTextDocument>
#include <QTimer>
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

// What an entry runs when it is chosen. Each build hands a kept entry its new action here, so the entry's one
// connection to its menu stays as it is.
class Choice : public QObject {
public:
    static Choice& of(QAction* action) {
        if (auto* found = action->findChild<Choice*>(QString(), Qt::FindDirectChildrenOnly))
            return *found;
        return *new Choice(action);
    }
    std::function<void()> run;

private:
    explicit Choice(QAction* action) : QObject(action) {
        connect(action, &QAction::triggered, this, [this] {
            // A copy: what it runs may build the menu again and hand this entry another action.
            if (const std::function<void()> now = run)
                now();
        });
    }
};

// The four kinds of entry; an entry is kept across builds only for an item of its own kind.
enum class Kind { separator, plain, row, update };

Kind kindOf(const TowerMenuItem& item) {
    switch (item.type) {
    case TowerMenuItem::Type::separator:
        return Kind::separator;
    case TowerMenuItem::Type::plain:
        return Kind::plain;
    case TowerMenuItem::Type::row:
        return Kind::row;
    case TowerMenuItem::Type::update:
        return item.row && item.row->update() ? Kind::update : Kind::row;
    }
    return Kind::plain;
}

Kind kindOf(QAction* action) {
    if (action->isSeparator())
        return Kind::separator;
    if (MenuRow* row = TowerMenuView::rowOf(action))
        return qobject_cast<UpdateRow*>(row) ? Kind::update : Kind::row;
    return Kind::plain;
}

// Takes an entry out of its menu for good, with its submenu.
void discard(QAction* action) {
    if (QMenu* submenu = action->menu())
        submenu->deleteLater();
    delete action; // leaves its menu, and takes its row view with it
}

} // namespace

TowerMenuView::TowerMenuView(TowerMenu* model, QObject* parent)
    : QObject(parent), m_model(model), m_menu(std::make_unique<PanelMenu>()) {
    m_menu->setToolTipsVisible(true);
    follow(m_menu.get());
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        if (m_model)
            m_model->aboutToOpen();
        alignRows();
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

void TowerMenuView::popupBeside(const QRectF& anchor) { m_menu->popupBeside(anchor); }

void TowerMenuView::popup(const QPoint& at) { m_menu->popup(at); }

void TowerMenuView::prepare() {
    if (!m_model || m_menu->isVisible())
        return;
    m_model->build();
    alignRows();
    m_menu->prepare();
}

MenuRow* TowerMenuView::rowOf(QAction* action) {
    auto* holder = qobject_cast<QWidgetAction*>(action);
    return holder ? qobject_cast<MenuRow*>(holder->defaultWidget()) : nullptr;
}

void TowerMenuView::draw() {
    sync(m_menu.get(), m_model ? m_model->items() : std::vector<TowerMenuItem>{});
    if (!m_menu->isVisible()) {
        // Aligned when it opens (pictures of the menu, which never opens, keep the rows' own layout).
        m_menu->setMinimumWidth(m_model ? int(std::ceil(m_model->minimumWidth())) : 0);
        return;
    }
    alignRows();
    m_menu->refit();
}

void TowerMenuView::sync(QMenu* menu, const std::vector<TowerMenuItem>& items) {
    const QList<QAction*> old = menu->actions();
    qsizetype next = 0; // the first entry of the previous build not yet kept
    for (const TowerMenuItem& item : items) {
        if (next < old.size() && kindOf(old[next]) == kindOf(item)) {
            QAction* kept = old[next++];
            if (kindOf(item) == Kind::plain)
                bindPlain(kept, menu, item);
            else if (kindOf(item) != Kind::separator)
                bindRow(kept, item, true);
            continue;
        }
        // Added before the rest of the previous build, which goes only once the new entries are in.
        menu->insertAction(next < old.size() ? old[next] : nullptr, make(menu, item));
    }
    for (qsizetype i = next; i < old.size(); ++i)
        discard(old[i]);
}

QAction* TowerMenuView::make(QMenu* menu, const TowerMenuItem& item) {
    switch (kindOf(item)) {
    case Kind::separator: {
        auto* action = new QAction(menu);
        action->setSeparator(true);
        return action;
    }
    case Kind::plain: {
        auto* action = new QAction(menu);
        bindPlain(action, menu, item);
        return action;
    }
    case Kind::row:
    case Kind::update:
        break;
    }
    const std::shared_ptr<TowerMenuRow>& model = item.row;
    auto* action = new QWidgetAction(menu);
    MenuRow* view = kindOf(item) == Kind::update ? new UpdateRow(*model->update(), model->width())
                                                 : new MenuRow(model->content(), model->width());
    // The row tells its entry its title and check state; a disabled entry would grey the row view twice, so
    // entries stay enabled and the row decides whether a choice acts.
    view->setMenuItem(action);
    action->setDefaultWidget(view);
    bindRow(action, item, false);
    return action;
}

void TowerMenuView::bindPlain(QAction* action, QMenu* menu, const TowerMenuItem& item) {
    action->setText(entryText(item.title));
    action->setEnabled(item.enabled);
    action->setIcon(item.image ? iconOf(*item.image, menu) : QIcon());
    action->setToolTip(item.toolTip ? tipText(*item.toolTip) : QString());
    action->setShortcut(item.key ? QKeySequence(QStringLiteral("Ctrl+") + item.key->toUpper()) : QKeySequence());
    QMenu* submenu = action->menu();
    if (item.submenu) {
        if (!submenu) {
            submenu = new QMenu(menu);
            submenu->setToolTipsVisible(true);
            PanelMenu::scrollInOneColumn(submenu);
            follow(submenu);
            action->setMenu(submenu);
        }
        sync(submenu, *item.submenu);
    } else if (submenu) {
        action->setMenu(static_cast<QMenu*>(nullptr));
        submenu->deleteLater();
    }
    Choice::of(action).run = item.action;
}

void TowerMenuView::bindRow(QAction* action, const TowerMenuItem& item, bool kept) {
    const std::shared_ptr<TowerMenuRow>& model = item.row;
    MenuRow* view = rowOf(action);
    view->setWidthHint(model->width());
    view->setToolTip(model->toolTip ? tipText(*model->toolTip) : QString());
    const std::weak_ptr<TowerMenuRow> weak = model;
    view->setOnClick([weak] {
        if (const auto shown = weak.lock())
            shown->click();
    });
    Choice::of(action).run = [weak, update = kindOf(item) == Kind::update] {
        const auto shown = weak.lock();
        if (!shown)
            return;
        const bool acts = update ? shown->itemEnabled() : shown->content().enabled && !shown->content().header;
        if (acts)
            shown->click();
    };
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
    // A kept view shows the new build's row from now on.
    if (kept)
        model->changed();
}

void TowerMenuView::alignRows() {
    // Rows draw their titles where the menu's own items draw theirs, which only the style knows; the menu is as
    // much wider as the rows' titles stand further right than the rows measured themselves for.
    const std::optional<double> x = m_menu->plainTitleX();
    for (QAction* action : m_menu->actions())
        if (MenuRow* row = rowOf(action))
            row->setTitleX(x);
    const double further = x ? std::max(0.0, *x - MenuRowLayout::guessedTitleX) : 0.0;
    m_menu->setMinimumWidth(m_model ? int(std::ceil(m_model->minimumWidth() + further)) : 0);
}

void TowerMenuView::follow(QMenu* menu) {
    connect(menu, &QMenu::hovered, this, [this, menu](QAction* action) { highlight(menu, action); });
    connect(menu, &QMenu::aboutToHide, this, [menu] {
        for (QAction* action : menu->actions())
            if (MenuRow* shown = rowOf(action))
                shown->setHighlighted(false);
    });
    menu->installEventFilter(this);
}

bool TowerMenuView::eventFilter(QObject* watched, QEvent* event) {
    // The pointer leaving the menu takes its highlight away, which the menu tells no one: the rows follow once the
    // menu has handled the event.
    if (event->type() == QEvent::Leave) {
        if (auto* menu = qobject_cast<QMenu*>(watched))
            QTimer::singleShot(0, menu, [this, menu] { highlight(menu, menu->activeAction()); });
    }
    return QObject::eventFilter(watched, event);
}

void TowerMenuView::highlight(QMenu* menu, QAction* hovered) {
    for (QAction* action : menu->actions()) {
        if (MenuRow* shown = rowOf(action))
            shown->setHighlighted(hovered ? action == hovered : shown->underPointer());
    }
}

} // namespace ombrix
