/*
 * Keeps a vertical list of return rows, one for each non-null operation in the store's move map,
 * rebuilt from scratch whenever the store signals that its move operations changed. Rows are added
 * in the map's key order, and each row then shows or hides itself, so rows() reports only the
 * visible ones. The list hides while the map is empty and shows otherwise, but only once it has a
 * parent, which is why reparenting re-runs the check.
 */
#include "accounts/moves/ui/NativeMoveFollowUp.h"

#include "accounts/moves/NativeMoveOperation.h"
#include "accounts/moves/ui/NativeMoveReturnButton.h"
#include "accounts/service/AccountsStore.h"
#include "design/ui/LayoutEmptying.h"

#include <QEvent>
#include <QVBoxLayout>

namespace ombrix {

NativeMoveFollowUp::NativeMoveFollowUp(AccountsStore& store, QWidget* parent) : QWidget(parent), m_store(&store) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignHCenter);
    connect(&store, &AccountsStore::moveOperationsChanged, this, &NativeMoveFollowUp::rebuild);
    rebuild();
}

QList<NativeMoveReturnButton*> NativeMoveFollowUp::rows() const {
    QList<NativeMoveReturnButton*> out;
    for (int i = 0; i < layout()->count(); ++i) {
        auto* row = qobject_cast<NativeMoveReturnButton*>(layout()->itemAt(i)->widget());
        if (row && !row->isHidden())
            out.append(row);
    }
    return out;
}

void NativeMoveFollowUp::rebuild() {
    // Old rows go before the early return, so a store that has vanished leaves an empty, hidden
    // list.
    emptyLayout(*layout());
    if (!m_store) {
        hide();
        return;
    }
    const auto& operations = m_store->moveOperations();
    // The map's keys come in ascending order. A reviewed move keeps a row, hidden, which follows its operation.
    for (auto it = operations.cbegin(); it != operations.cend(); ++it) {
        // A null operation in the map gets no row.
        if (it.value())
            layout()->addWidget(new NativeMoveReturnButton(*m_store, it.value(), this));
    }
    showWhileHolding();
}

void NativeMoveFollowUp::showWhileHolding() {
    // Holding counts every map entry, including null ones that got no row above.
    const bool holding = m_store && !m_store->moveOperations().isEmpty();
    if (!holding)
        hide();
    else if (parentWidget()) // shown without a parent, the list would open a window of its own
        show();
}

void NativeMoveFollowUp::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        showWhileHolding();
}

} // namespace ombrix
