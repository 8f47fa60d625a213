/*
 * Draws the readiness checklist from a NativeReadyFlow and redraws it through rebuild each time
 * the flow emits changed. rebuild renews the content column through SecondaryContent and fills it
 * with a ready line and one row per missing need, or with a spinner while no view has come,
 * followed by the offline and error lines. prefetch, showEvent and dropPrefetch share two flags:
 * prefetch begins the flow's loops at most once, the first show clears the prefetched mark, and a
 * later show only calls activated. dropPrefetch stops loops that were begun but never shown, so a
 * later prefetch can begin them again.
 */
#include "accounts/secondary/ui/NativeReadyView.h"

#include "accounts/secondary/ui/NativeFlowMessage.h"
#include "accounts/secondary/ui/SecondaryContent.h"
#include "accounts/service/AccountsStore.h"
#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/NativeProminentButton.h"
#include "design/ui/NativeRule.h"
#include "design/ui/NativeSpinner.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/NativeText.h"
#include "design/ui/PillButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace ombrix {

namespace {

using OmbTokens::TextSize::control;
using OmbTokens::TextSize::detail;

// Makes a label with the given font and tone, owned by parent, and sets the string it shows.
NativeText* text(const QString& shown, const QFont& font, NativeTone tone, QWidget* parent) {
    auto* label = new NativeText(font, tone, parent);
    label->setShown(shown);
    return label;
}

} // namespace

NativeReadyView::NativeReadyView(AccountsStore& store, QWidget* parent)
    : NativePage(parent), m_store(&store), m_flow(new NativeReadyFlow(store, this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Connected before the first rebuild, so every change after construction redraws the screen.
    connect(m_flow, &NativeReadyFlow::changed, this, &NativeReadyView::rebuild);
    rebuild();
}

void NativeReadyView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first showing begins the screen's loops, which ask at once (or asked already, for the opening); a later one
    // activates the application, whatever way the popover came back.
    if (m_begun && !m_prefetched)
        m_flow->activated();
    else
        prefetch();
    // Cleared on every show, so a dropPrefetch after the screen has been seen returns early and
    // leaves the loops running.
    m_prefetched = false;
}

// True only while a client exists and no view, offline reason or error has arrived yet.
bool NativeReadyView::awaiting() const {
    // Without a client no answer is on its way: the screen says why instead.
    return m_store && m_store->api() && !m_flow->view() && !m_flow->offline() && !m_flow->error();
}

void NativeReadyView::prefetch() {
    // The loops run over the screen's life, which the route decides: hiding the popover does not stop them.
    if (!m_begun) {
        m_begun = true;
        m_prefetched = true;
        m_flow->begin();
    }
}

void NativeReadyView::dropPrefetch() {
    // Never shown, the screen has no life yet: its loops would poll for nobody until the route changes.
    if (!std::exchange(m_prefetched, false))
        return;
    m_begun = false;
    m_flow->stop();
}

void NativeReadyView::takeKeyboardFrom(const NativePage& earlier) {
    m_drawing.takeOver(earlier);
    // Drawn again so that content already standing gives the keyboard its place now.
    rebuild();
}

void NativeReadyView::rebuild() {
    // The store is held by QPointer; once it is destroyed nothing is drawn and the old content
    // stays.
    if (!m_store)
        return;
    QVBoxLayout* column = m_drawing.renew(m_flow->enabled(), kVerticalPadding, int(OmbTokens::Space::s16));

    if (const auto& view = m_flow->view()) {
        // The ready line appears only when no need is missing; otherwise the rows below take its
        // place.
        if (view->missing.isEmpty()) {
            auto* ready = new QWidget(m_content);
            ready->setObjectName(QStringLiteral("ready"));
            auto* line = new QHBoxLayout(ready);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(new NativeSymbol(
                {QStringLiteral("checkmark.circle.fill"), control, SymbolIcons::Weight::regular, NativeTone::running},
                ready));
            line->addWidget(text(m_flow->readyText(), Brand::body(control), NativeTone::running, ready));
            line->addStretch(1);
            column->addWidget(ready);
        }
        auto* list = new QWidget(m_content);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        // A rule goes between rows but not before the first, and only the first row is primary.
        // With three needs this gives: row 0 (primary), rule, row 1, rule, row 2.
        for (qsizetype offset = 0; offset < view->missing.size(); ++offset) {
            if (offset > 0)
                rows->addWidget(new NativeRule(list));
            rows->addWidget(row(view->missing.at(offset), offset == 0, list));
        }
        // An empty list is never added, so a ready computer shows only its ready line.
        if (!view->missing.isEmpty())
            column->addWidget(list);
    } else if (!m_flow->offline()) {
        SecondaryContent::addSpinner(column, m_content);
    }
    // Nothing is on its way while no engine runs: the reason shows instead of a spinner.
    if (const auto offline = m_flow->offline())
        SecondaryContent::addError(column, m_content, *offline);
    if (const auto& error = m_flow->error())
        SecondaryContent::addError(column, m_content, m_store->display(*error));
    // The spinner stands in for an answer that may bring the control back.
    m_drawing.place(awaiting());
    followAwaiting();
}

QWidget* NativeReadyView::row(const AccountsReadyNeed& need, bool primary, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("need:") + need.need);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, kRowPadding, 0, kRowPadding);
    line->setSpacing(int(OmbTokens::Space::s12));
    line->setAlignment(Qt::AlignTop);
    auto* symbol = new NativeSymbol({NativeReadyFlow::symbol(need), kSymbolSize, SymbolIcons::Weight::regular,
                                     NativeTone::secondary, QSize(kSymbolFrame, kSymbolSize)},
                                    row);
    auto* symbolBox = new QVBoxLayout;
    symbolBox->setContentsMargins(0, kSymbolTop, 0, 0);
    symbolBox->addWidget(symbol);
    symbolBox->addStretch(1);
    line->addLayout(symbolBox);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(kLinesSpacing);
    auto* title = text(m_flow->line(need), Brand::body(control, QFont::Medium), NativeTone::primary, row);
    title->setMaxLines(0);
    lines->addWidget(title);
    // The waiting lines take the place of the button while the flow waits on this very need, so
    // the action cannot be started twice.
    if (m_flow->waiting() == need.need) {
        auto* waiting = new QWidget(row);
        waiting->setObjectName(QStringLiteral("waiting"));
        auto* spin = new QHBoxLayout(waiting);
        spin->setContentsMargins(0, 0, 0, 0);
        spin->setSpacing(int(OmbTokens::Space::s8));
        spin->addWidget(new NativeSpinner(NativeSpinner::Size::small, waiting));
        spin->addWidget(
            text(m_store->text(QStringLiteral("Installation en attente…"), QStringLiteral("Waiting for installation…")),
                 Brand::body(control), NativeTone::primary, waiting));
        spin->addStretch(1);
        lines->addWidget(waiting);
        lines->addWidget(text(m_store->text(QStringLiteral("Terminez-la dans la fenêtre ouverte."),
                                            QStringLiteral("Finish it in the window that opened.")),
                              Brand::body(detail), NativeTone::secondary, row));
    } else if (NativeReadyFlow::hasButton(need)) {
        const QString title = m_flow->actionTitle(need);
        QAbstractButton* button = nullptr;
        // The first row gets the prominent button and the others a pill. Both call configure with
        // a copy of the need captured in the lambda. In the connect form, m_flow is the context
        // object, so the connection ends when the flow is destroyed.
        if (primary) {
            button = new NativeProminentButton(title, row);
            connect(button, &QAbstractButton::clicked, m_flow, [flow = m_flow, need] { flow->configure(need); });
        } else {
            button = new PillButton(
                title, false, [flow = m_flow, need] { flow->configure(need); }, row);
        }
        // The object names tell the two kinds of button apart when they are looked up by name.
        button->setObjectName(primary ? QStringLiteral("prominent") : QStringLiteral("button"));
        lines->addWidget(button, 0, Qt::AlignLeft);
    }
    line->addLayout(lines, 1);
    return row;
}

} // namespace ombrix
