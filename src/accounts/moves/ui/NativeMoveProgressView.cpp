/*
 * Renders one move operation as a column of widgets chosen by a reading that combines the
 * operation with the store's state. The operation's changed signal and the store's stateChanged
 * signal both lead to refresh, which recomputes the reading and rebuilds only when it differs from
 * the last one drawn. A rebuild empties the column and lays out the widgets for the reading's
 * body: a spinner, the running step with a collapsible group of earlier steps, a failure message,
 * or the result with its actions. Whether that group is open survives rebuilds through a member
 * flag.
 */
#include "accounts/moves/ui/NativeMoveProgressView.h"

#include "accounts/moves/NativeMoveOperation.h"
#include "accounts/secondary/ui/NativeFlowMessage.h"
#include "accounts/service/AccountsStore.h"
#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/LayoutEmptying.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeLinkButton.h"
#include "design/ui/NativeSpinner.h"
#include "design/ui/NativeSymbolView.h"
#include "design/ui/NativeTone.h"
#include "design/ui/PlainTip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ombrix {

namespace {

// Wrapped text takes the width its layout gives and the height that width needs.
void wrapToWidth(QLabel* label) {
    // The minimum width of 1 and the Ignored horizontal policy keep a long line from imposing its
    // width on the layout, while height-for-width lets the layout ask for the height at the width
    // it actually grants.
    label->setWordWrap(true);
    label->setMinimumWidth(1);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
}

// A plain-text label in a tone of the scheme, kept in that tone when the scheme changes.
class ToneLabel : public QLabel {
public:
    ToneLabel(const QString& text, NativeTone tone, QWidget* parent) : QLabel(parent), m_tone(tone) {
        setTextFormat(Qt::PlainText);
        setText(text);
        wrapToWidth(this);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The colour is resolved on every paint rather than once, so after a scheme change the
        // next repaint already uses the new tone.
        KitEnvironment::setTextColor(this, nativeColor(m_tone, this));
        QLabel::paintEvent(event);
    }

private:
    NativeTone m_tone;
};

// A line of text in the primary colour, with a leading symbol or spinner.
QWidget* headline(QWidget* lead, const QString& text, qreal size, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(OmbTokens::Space::s8));
    // The lead may arrive without a parent, as the running spinner does; it is adopted here so it
    // is deleted with the row.
    lead->setParent(row);
    layout->addWidget(lead, 0, Qt::AlignVCenter);
    auto* label = new ToneLabel(text, NativeTone::primary, row);
    label->setFont(Brand::body(size, QFont::DemiBold));
    // Stretch 1 gives the label all spare width, so the lead keeps its own size.
    layout->addWidget(label, 1, Qt::AlignVCenter);
    return row;
}

} // namespace

NativeMoveProgressView::NativeMoveProgressView(AccountsStore& store, std::shared_ptr<NativeMoveOperation> operation,
                                               QWidget* parent)
    : QWidget(parent), m_store(&store), m_operation(std::move(operation)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    setFont(Brand::body(OmbTokens::TextSize::control));
    connect(m_operation.get(), &NativeMoveOperation::changed, this, &NativeMoveProgressView::refresh);
    connect(&store, &AccountsStore::stateChanged, this, &NativeMoveProgressView::refresh);
    refresh();
}

NativeMoveProgressView::~NativeMoveProgressView() = default;

void NativeMoveProgressView::refresh() {
    // Once the store is gone, the column last drawn stays as it is.
    if (!m_store)
        return;
    m_reading = NativeMoveProgressReading::of(*m_operation, *m_store);
    // Every status reply announces a change; most change nothing that shows.
    if (m_shown && *m_shown == m_reading)
        return;
    // The reading is recorded as drawn before rebuilding, so each distinct reading rebuilds the
    // column once.
    m_shown = m_reading;
    rebuild();
}

void NativeMoveProgressView::clear() {
    QLayout* column = layout();
    emptyLayout(*column);
}

void NativeMoveProgressView::rebuild() {
    clear();
    auto* column = static_cast<QVBoxLayout*>(layout());
    const NativeMoveProgressReading& r = m_reading;
    // An error in the reading leads the column, whatever the body is.
    if (r.error)
        column->addWidget(new NativeFlowMessage(*r.error, true, this));
    switch (r.body) {
    case NativeMoveProgressReading::Body::starting:
        column->addWidget(new NativeSpinner(NativeSpinner::Size::small, this), 0, Qt::AlignLeft);
        break;
    case NativeMoveProgressReading::Body::nothing:
        break;
    case NativeMoveProgressReading::Body::running: {
        column->addWidget(headline(new NativeSpinner(NativeSpinner::Size::small), r.moving, movingSize, this));
        if (r.step)
            column->addWidget(new NativeFlowMessage(*r.step, false, this));
        column->addWidget(new ToneLabel(r.closeHint, NativeTone::secondary, this));
        if (!r.previousSteps.isEmpty()) {
            // The earlier steps go into a widget of their own, which becomes the disclosure's
            // content below.
            auto* steps = new QWidget;
            auto* list = new QVBoxLayout(steps);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(int(OmbTokens::Space::s4));
            for (const QString& step : r.previousSteps)
                list->addWidget(new NativeFlowMessage(step, false, steps));
            auto* group = new NativeDisclosure(r.previousTitle, steps, this);
            // The saved state keeps the group open or closed across rebuilds, which follow every
            // change of the reading.
            group->setExpanded(m_previousOpen);
            connect(group, &NativeDisclosure::expandedChanged, this, [this](bool open) { m_previousOpen = open; });
            column->addWidget(group);
        }
        break;
    }
    case NativeMoveProgressReading::Body::failed:
        column->addWidget(new NativeFlowMessage(r.failure, true, this));
        break;
    case NativeMoveProgressReading::Body::result: {
        column->addWidget(headline(new NativeSymbolView(r.symbol, resultSymbolSide, SymbolIcons::Weight::semibold),
                                   r.title, titleSize, this));
        if (r.orderedNote)
            column->addWidget(new NativeFlowMessage(*r.orderedNote, false, this));
        if (r.problem)
            column->addWidget(new NativeFlowMessage(*r.problem, true, this));
        if (r.destination)
            column->addWidget(new ToneLabel(*r.destination, NativeTone::secondary, this));
        if (r.viewConversations) {
            auto* button = new NativeLinkButton(*r.viewConversations, this);
            connect(button, &QAbstractButton::clicked, this, [store = m_store] {
                // Dismissing the panel may take this view with it: only the store is used from here on.
                if (!store)
                    return;
                store->setResume(nullptr);
                // The pointer is checked again after setResume, in case that call led to the store
                // being destroyed before the push.
                if (store)
                    store->push(AccountsRoute::fleet());
            });
            column->addWidget(button, 0, Qt::AlignLeft);
        }
        if (r.cwd)
            column->addWidget(new NativeFlowMessage(*r.cwd, false, this));
        if (r.warning)
            column->addWidget(new NativeFlowMessage(*r.warning, false, this));
        // The copy action appears only when there is both a label and a line to copy.
        if (r.copyCommand && r.next) {
            auto* button = new NativeLinkButton(*r.copyCommand, this);
            // The exact line that will be copied, never as markup.
            setPlainTip(button, *r.next);
            // The line is captured by value, so the click copies the text in the tooltip, not
            // whatever a later reading holds.
            connect(button, &QAbstractButton::clicked, this, [store = m_store, line = *r.next] {
                if (store)
                    store->copyCommand(line);
            });
            column->addWidget(button, 0, Qt::AlignLeft);
        }
        break;
    }
    }
    // The column's height changes with each body, so the enclosing layout is asked to measure
    // again.
    updateGeometry();
}

} // namespace ombrix
