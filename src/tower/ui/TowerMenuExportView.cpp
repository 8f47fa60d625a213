#include "tower/ui/TowerMenuExportView.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace ombrix {

TowerMenuExportView::TowerMenuExportView(TowerMenu* model, QObject* parent)
    : QObject(parent), m_model(model), m_menu(std::make_unique<QMenu>()) {
    if (!m_model)
        return;
    connect(m_model, &TowerMenu::built, this, &TowerMenuExportView::draw);
    // The host is about to show the menu: it shows what an opening of the tower menu would.
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        if (m_model)
            m_model->build();
    });
}

TowerMenuExportView::~TowerMenuExportView() = default;

QString TowerMenuExportView::exported(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('_'), QStringLiteral("__"));
    // Qt makes the first "&" the mnemonic's mark whatever follows it; a text that holds one gets a mark before its
    // first letter instead, which hosts only underline, and keeps every "&" of its own.
    if (text.contains(QLatin1Char('&')))
        text.prepend(QLatin1Char('&'));
    return text;
}

void TowerMenuExportView::draw() {
    if (m_model)
        sync(m_menu.get(), TowerMenuExport::entries(m_model->items()));
}

void TowerMenuExportView::sync(QMenu* menu, const std::vector<TowerMenuExport::Entry>& entries) {
    const QList<QAction*> old = menu->actions();
    qsizetype at = 0;
    for (const TowerMenuExport::Entry& entry : entries) {
        QAction* held = at < old.size() ? old[at] : nullptr;
        ++at;
        // An entry of the same form at the same place is kept: only what differs reaches the host.
        if (held && held->isSeparator() == entry.separator && (held->menu() != nullptr) == !entry.submenu.empty()) {
            bind(held, entry);
            continue;
        }
        menu->insertAction(held, make(menu, entry));
        if (held)
            discard(held);
    }
    for (qsizetype i = at; i < old.size(); ++i)
        discard(old[i]);
}

QAction* TowerMenuExportView::make(QMenu* menu, const TowerMenuExport::Entry& entry) {
    auto* action = new QAction(menu);
    if (entry.separator) {
        action->setSeparator(true);
        return action;
    }
    if (!entry.submenu.empty())
        action->setMenu(new QMenu(menu));
    connect(action, &QAction::triggered, this, [this, action] {
        // A copy: what it runs may build the model again and hand this entry another action.
        if (const std::function<void()> run = m_runs.value(action))
            run();
    });
    bind(action, entry);
    return action;
}

void TowerMenuExportView::bind(QAction* action, const TowerMenuExport::Entry& entry) {
    if (entry.separator)
        return;
    action->setText(exported(entry.text));
    action->setEnabled(entry.enabled);
    action->setCheckable(entry.checked.has_value());
    action->setChecked(entry.checked.value_or(false));
    action->setShortcut(entry.key ? QKeySequence(QStringLiteral("Ctrl+") + entry.key->toUpper()) : QKeySequence());
    if (QMenu* submenu = action->menu())
        sync(submenu, entry.submenu);
    m_runs.insert(action, entry.action);
}

void TowerMenuExportView::discard(QAction* action) {
    m_runs.remove(action);
    if (QMenu* submenu = action->menu()) {
        for (QAction* inner : submenu->actions())
            discard(inner);
        submenu->deleteLater();
    }
    delete action;
}

} // namespace ombrix
