/*
 * Draws the fleet screen from its NativeFleetFlow. The constructor connects the flow's changed
 * signal to rebuild, so each change throws the old content away and lays it out again through
 * m_drawing. rebuild places a header with the checking line and Refresh, then one block per
 * machine from the flow's view (or a spinner while there is no view), then any error. Each machine
 * block holds its shown sessions, a note when it has none and a show-all link when some are held
 * back. Each session row offers the flow's primary action and a menu. followStop then keeps the
 * stop alert in step with the flow's pending question.
 */
#include "accounts/secondary/ui/NativeFleetView.h"

#include "accounts/secondary/ui/NativeFlowMessage.h"
#include "accounts/secondary/ui/SecondaryContent.h"
#include "accounts/secondary/ui/SecondaryPlainButton.h"
#include "accounts/service/AccountsStore.h"
#include "accounts/window/NativeConfirm.h"
#include "accounts/window/ui/NativeAlertBox.h"
#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/NativeLinkButton.h"
#include "design/ui/NativeRule.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/NativeText.h"
#include "design/ui/PlainTip.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

namespace ombrix {

namespace {

using OmbTokens::TextSize::control;
using OmbTokens::TextSize::detail;
using OmbTokens::TextSize::step;

// Makes a NativeText owned by parent, with its text already set and an object name built from a
// Latin-1 literal.
NativeText* shownText(const QString& shown, const QFont& font, NativeTone tone, const char* name, QWidget* parent) {
    auto* label = new NativeText(font, tone, parent);
    label->setShown(shown);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

NativeFleetView::NativeFleetView(AccountsStore& store, NativeFleetFlow::ResumeMaker resume, QWidget* parent)
    : NativePage(parent), m_store(&store), m_flow(new NativeFleetFlow(store, std::move(resume), this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    connect(m_flow, &NativeFleetFlow::changed, this, &NativeFleetView::rebuild);
    // One rebuild at once, so the screen has content before the flow first signals a change.
    rebuild();
}

void NativeFleetView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Called after the base handling; hideEvent below tells the flow in the same order when the
    // screen goes away.
    m_flow->shown();
}

void NativeFleetView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_flow->hidden();
}

bool NativeFleetView::awaiting() const {
    // Without a client no answer is on its way.
    return m_store && m_store->api() && !m_flow->view() && !m_flow->error();
}

void NativeFleetView::prefetch() { m_flow->prefetch(); }

void NativeFleetView::dropPrefetch() { m_flow->dropPrefetch(); }

void NativeFleetView::takeKeyboardFrom(const NativePage& earlier) {
    // m_drawing takes over the earlier page's drawing before the redraw below uses it.
    m_drawing.takeOver(earlier);
    // Drawn again so that content already standing gives the keyboard its place now.
    rebuild();
}

void NativeFleetView::rebuild() {
    // m_store is a QPointer: once the store is gone, nothing is drawn.
    if (!m_store)
        return;
    // renew returns a fresh empty column, replacing what the last rebuild drew, and is given the
    // flow's enabled flag.
    QVBoxLayout* column = m_drawing.renew(m_flow->enabled(), kVerticalPadding, kSpacing);
    const NativeFleetFlow& flow = *m_flow;

    auto* header = new QWidget(m_content);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    // The checking line is added only while the flow checks; the stretch keeps Refresh at the
    // right end either way.
    if (flow.checking())
        headerRow->addWidget(
            shownText(flow.text(QStringLiteral("Vérification des ordinateurs…"), QStringLiteral("Checking computers…")),
                      Brand::body(detail), NativeTone::secondary, "checking", header));
    headerRow->addStretch(1);
    auto* refresh = new SecondaryPlainButton(flow.text(QStringLiteral("Actualiser"), QStringLiteral("Refresh")),
                                             NativeTone::secondary, header, QStringLiteral("arrow.clockwise"));
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setToolTip(flow.text(QStringLiteral("Actualiser les ordinateurs"), QStringLiteral("Refresh computers")));
    connect(refresh, &QAbstractButton::clicked, m_flow, &NativeFleetFlow::refresh);
    headerRow->addWidget(refresh);
    column->addWidget(header);

    // With a view there is one block per machine, in the view's order; with no view the spinner
    // takes their place. An error can appear under either.
    if (const auto& view = flow.view()) {
        for (const AccountsFleetMachineView& machine : view->machines)
            column->addWidget(machineBlock(machine, m_content));
    } else {
        SecondaryContent::addSpinner(column, m_content);
    }
    if (const auto& error = flow.error())
        SecondaryContent::addError(column, m_content, m_store->display(*error));
    // Until the computers answer, the other ones show their last known state, without the actions of their rows.
    m_drawing.place(awaiting() || (flow.checking() && !flow.error()));
    // followStop runs on every rebuild, so the alert comes up or is withdrawn as the flow's stop
    // question comes and goes.
    followStop();
    followAwaiting();
}

QWidget* NativeFleetView::machineBlock(const AccountsFleetMachineView& machine, QWidget* parent) {
    const NativeFleetFlow& flow = *m_flow;
    auto* block = new QWidget(parent);
    // Each block is named machine:<name>, and each row inside it session:<target>, so tests and
    // lookups can reach them.
    block->setObjectName(QStringLiteral("machine:") + machine.name);
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(kBlockSpacing);

    auto* title = new QWidget(block);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(
        shownText(flow.machineLabel(machine), Brand::body(step, QFont::DemiBold), NativeTone::primary, "label", title));
    titleRow->addStretch(1);
    titleRow->addSpacing(int(OmbTokens::Space::s4));
    titleRow->addWidget(
        shownText(flow.statusWord(machine), Brand::body(detail), NativeTone::secondary, "status", title));
    lines->addWidget(title);

    // all is the machine's full list and shown the part the flow lets through. With 5 sessions and
    // 3 shown, the block gets 3 rows, each followed by a rule, and a show-all link titled from 5.
    const auto all = flow.sessionsOf(machine);
    const auto shown = flow.shownSessionsOf(machine);
    if (!shown.isEmpty()) {
        auto* rows = new QWidget(block);
        auto* list = new QVBoxLayout(rows);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        for (const auto& session : shown) {
            list->addWidget(sessionRow(machine, session, rows));
            list->addWidget(new NativeRule(rows));
        }
        lines->addWidget(rows);
    }
    // The note depends on all, not on shown: a machine whose sessions are all held back gets the
    // show-all link and no note.
    if (all.isEmpty()) {
        auto* none = new NativeFlowMessage(
            flow.text(QStringLiteral("Aucune session connue."), QStringLiteral("No known sessions.")), false, block);
        none->setObjectName(QStringLiteral("noSessions"));
        lines->addWidget(none);
    }
    if (shown.size() < all.size()) {
        auto* more = new NativeLinkButton(flow.showAllTitle(all.size()), block);
        more->setObjectName(QStringLiteral("showAll"));
        // The lambda captures the flow pointer and a copy of the name, not the machine reference,
        // which points into the flow's view.
        connect(more, &QAbstractButton::clicked, m_flow, [flow = m_flow, name = machine.name] { flow->showAll(name); });
        lines->addWidget(more, 0, Qt::AlignLeft);
    }
    return block;
}

QWidget* NativeFleetView::sessionRow(const AccountsFleetMachineView& machine, const AccountsFleetSessionView& session,
                                     QWidget* parent) {
    const NativeFleetFlow& flow = *m_flow;
    const AccountsStore& store = *m_store;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("session:") + session.target);
    auto* line = new QHBoxLayout(row);
    // Layout: title of up to two lines, state word, optional place line; then the primary action
    // and the menu on the right.
    line->setContentsMargins(0, kRowPadding, 0, kRowPadding);
    line->setSpacing(kRowSpacing);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(kRowLineSpacing);
    // The title goes through store.display; the same text is reused in the menu's tip below.
    const QString title = store.display(session.displayTitle());
    auto* titleText = shownText(title, Brand::body(control, QFont::DemiBold), NativeTone::primary, "title", row);
    titleText->setMaxLines(2);
    texts->addWidget(titleText);
    texts->addWidget(shownText(flow.stateWord(session), Brand::body(detail), NativeTone::secondary, "state", row));
    if (session.where) {
        const QString place = store.display(*session.where);
        auto* where = shownText(place, Brand::body(detail), NativeTone::secondary, "where", row);
        // The place line carries its full text as a tip as well.
        setPlainTip(where, place);
        texts->addWidget(where);
    }
    line->addLayout(texts, 1);
    line->addSpacing(int(OmbTokens::Space::s4));

    // actions decides both controls: with primary none and no menu, the row holds text only.
    const NativeFleetFlow::RowActions actions = flow.actions(machine, session);
    if (actions.primary != NativeFleetFlow::Primary::none) {
        // A borderless button: its title alone, in the accent colour.
        auto* button = new NativeLinkButton(flow.primaryTitle(actions.primary), row);
        button->setObjectName(QStringLiteral("primary"));
        // The session is captured by value, so a click acts on the row as it was drawn.
        connect(button, &QAbstractButton::clicked, m_flow, [flow = m_flow, session] { flow->open(session); });
        line->addWidget(button, 0, Qt::AlignVCenter);
    }
    if (actions.hasMenu()) {
        auto* menu = new NativeMenuButton({QStringLiteral("ellipsis"), control, SymbolIcons::Weight::regular,
                                           NativeTone::secondary, QSize(kMenuFrameWidth, kMenuFrameHeight)},
                                          row);
        menu->setObjectName(QStringLiteral("menu"));
        setPlainTip(menu, flow.text(QStringLiteral("Actions sur "), QStringLiteral("Actions for ")) + title);
        const QString bringTitle =
            flow.text(QStringLiteral("Emporter sur cet ordinateur…"), QStringLiteral("Bring to this computer…"));
        const QString stopTitle = flow.text(QStringLiteral("Arrêter…"), QStringLiteral("Stop…"));
        // The fill function works only from captured copies. It adds the bring item only when
        // actions.bring is set and the stop item only when actions.stop is set. Stop goes through
        // askStop, which leads to the alert below.
        menu->setFill([flow = m_flow, session, actions, bringTitle, stopTitle](QMenu& shown) {
            if (actions.bring)
                shown.addAction(bringTitle, flow, [flow, session] { flow->bring(session); });
            if (actions.stop)
                shown.addAction(stopTitle, flow, [flow, session] { flow->askStop(session); });
        });
        line->addWidget(menu, 0, Qt::AlignVCenter);
    }
    return row;
}

void NativeFleetView::followStop() {
    // With no stop question in the flow, any alert still standing is withdrawn.
    if (!m_flow->stop()) {
        NativeAlertBox::withdraw(m_alert, this);
        return;
    }
    // The box not answered yet, up or put away with the closed popover, holds the question.
    if (m_alert)
        return;
    NativeAlert alert;
    alert.title = m_flow->text(QStringLiteral("Arrêter cette session ?"), QStringLiteral("Stop this session?"));
    alert.message = m_flow->text(QStringLiteral("Le terminal sera fermé. La conversation est conservée."),
                                 QStringLiteral("The terminal will close. The conversation is kept."));
    alert.primary = m_flow->text(QStringLiteral("Arrêter"), QStringLiteral("Stop"));
    alert.destructive = true;
    alert.cancel = m_flow->text(QStringLiteral("Annuler"), QStringLiteral("Cancel"));
    // The box is parented to the window, not to this view. open shows it window-modal and returns
    // at once; the answer comes later through finished.
    QMessageBox* box = NativeAlertBox::create(alert, window());
    m_alert = box;
    // Clearing m_alert before answering means a later stop question builds a new box instead of
    // returning early above.
    connect(box, &QDialog::finished, this, [this, box] {
        m_alert = nullptr; // answered: no longer the question's
        m_flow->answerStop(NativeAlertBox::confirmed(*box));
    });
    box->open();
}

} // namespace ombrix
