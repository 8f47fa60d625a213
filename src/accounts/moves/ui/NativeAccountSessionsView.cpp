/*
 * Lists one account's conversations as a section of rows. It rebuilds from
 * `NativeAccountSessionsReading` whenever the store's state or asleep flag changes, but only when
 * the new reading differs from the last. A row with a machine shows that machine, an optional
 * pending note and a bring-back button. Any other row shows copy and resume buttons when the
 * reading offers them. Both kinds of resume button give the store a new `NativeResumeRequest`
 * through `setResume`, and copying goes through `store->copyCommand`. Visibility depends on
 * whether there is a reading and whether the widget has a parent.
 */
#include "accounts/moves/ui/NativeAccountSessionsView.h"

#include "accounts/secondary/ui/NativeFlowMessage.h"
#include "accounts/service/AccountsStore.h"
#include "design/Brand.h"
#include "design/ui/LayoutEmptying.h"
#include "design/ui/NativeLinkButton.h"
#include "design/ui/NativeRule.h"
#include "design/ui/NativeText.h"
#include "design/ui/PlainTip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ombrix {

NativeAccountSessionsView::NativeAccountSessionsView(AccountsStore& store, QString accountId, QWidget* parent)
    : QWidget(parent), m_store(&store), m_accountId(std::move(accountId)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    // Either signal may change what is listed, so both re-read.
    connect(&store, &AccountsStore::asleepChanged, this, &NativeAccountSessionsView::refresh);
    connect(&store, &AccountsStore::stateChanged, this, &NativeAccountSessionsView::refresh);
    refresh();
}

void NativeAccountSessionsView::refresh() {
    if (!m_store)
        return;
    auto reading = NativeAccountSessionsReading::of(*m_store, m_accountId);
    // `m_built` makes the first call build even when the reading equals the default one held from
    // construction.
    if (m_built && reading == m_reading)
        return;
    m_reading = std::move(reading);
    m_built = true;
    rebuild();
}

void NativeAccountSessionsView::showWhileListed() {
    // Nothing listed for the account: no section at all.
    if (!m_reading)
        hide();
    else if (parentWidget()) // shown without a parent, the list would open a window of its own
        show();
}

void NativeAccountSessionsView::changeEvent(QEvent* event) {
    // Re-checks visibility on reparenting, so a view built before it was placed shows once it has
    // a parent.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        showWhileListed();
}

void NativeAccountSessionsView::rebuild() {
    QLayout* column = layout();
    // The old rows are removed first. `showWhileListed` runs before the early return, so an empty
    // reading also hides the section.
    emptyLayout(*column);
    showWhileListed();
    if (!m_reading)
        return;
    const NativeAccountSessionsReading& r = *m_reading;

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* heading =
        new NativeText(Brand::body(OmbTokens::TextSize::control, QFont::DemiBold), NativeTone::primary, header);
    heading->setShown(r.heading);
    headerRow->addWidget(heading);
    headerRow->addStretch(1);
    auto* count = new NativeText(Brand::body(), NativeTone::secondary, header);
    count->setShown(r.count);
    headerRow->addWidget(count);
    column->addWidget(header);
    if (r.sharedNote)
        column->addWidget(new NativeFlowMessage(*r.sharedNote, false, this));

    for (const auto& row : r.rows) {
        auto* block = new QWidget(this);
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, rowSpacing, 0, rowSpacing);
        lines->setSpacing(rowSpacing);
        auto* title = new NativeText(NativeType::font(titleSize, QFont::DemiBold), NativeTone::primary, block);
        title->setMaxLines(2);
        title->setShown(row.title);
        lines->addWidget(title);
        // A `QPointer` capture makes a click after the store is gone do nothing.
        const QPointer<AccountsStore> store = m_store;
        // One request is shared by the row's buttons, and each click hands the store a fresh copy
        // of it.
        const auto request = std::make_shared<NativeResumeRequest>(row.request());
        // Rows with a machine get the bring-back branch; the rest get the copy and resume
        // controls.
        if (row.machine) {
            auto* machine = new NativeText(Brand::body(captionSize), NativeTone::secondary, block);
            machine->setShown(*row.machine);
            lines->addWidget(machine);
            if (row.pending)
                lines->addWidget(new NativeFlowMessage(*row.pending, false, block));
            if (row.bringBack) {
                auto* bring = new NativeLinkButton(*row.bringBack, block);
                connect(bring, &QAbstractButton::clicked, this, [store, request] {
                    if (store)
                        store->setResume(std::make_shared<NativeResumeRequest>(*request));
                });
                lines->addWidget(bring, 0, Qt::AlignLeft);
            }
        } else if (row.copyResume || row.resumeOn) {
            auto* controls = new QWidget(block);
            auto* controlRow = new QHBoxLayout(controls);
            controlRow->setContentsMargins(0, 0, 0, 0);
            if (row.copyResume) {
                auto* copy = new NativeLinkButton(*row.copyResume, controls);
                // The exact line that will be copied, never as markup.
                setPlainTip(copy, *row.resumeLine);
                // The line is captured by value when the row is built, matching the tip shown.
                connect(copy, &QAbstractButton::clicked, this, [store, line = *row.resumeLine] {
                    // The store refuses a line that would run something the moment it is pasted.
                    if (store)
                        store->copyCommand(line);
                });
                controlRow->addWidget(copy);
            }
            if (row.resumeOn) {
                auto* resume = new NativeLinkButton(*row.resumeOn, controls);
                connect(resume, &QAbstractButton::clicked, this, [store, request] {
                    if (store)
                        store->setResume(std::make_shared<NativeResumeRequest>(*request));
                });
                controlRow->addWidget(resume);
            }
            controlRow->addStretch(1);
            lines->addWidget(controls);
        }
        column->addWidget(block);
        // A rule follows every row, the last one included.
        column->addWidget(new NativeRule(this));
    }
    // Lets the enclosing layout take the new height of the rebuilt section.
    updateGeometry();
}

} // namespace ombrix
