/*
 * Draws the computers screen from a NativeComputersFlow and draws it again through rebuild on each
 * of the flow's changed signals. rebuild asks m_drawing for a fresh column and picks one main
 * state: a spinner until the flow has a view, then the link in progress when there is one,
 * otherwise the list, choose or join entry. A working spinner and an error can follow under that
 * state. Only the pasted-link field and the open states of the two disclosures outlast a redraw;
 * the field stays a member so it keeps its text, cursor and keyboard. Confirmations go through one
 * alert box held in m_alert, whose answer goes back to the flow.
 */
#include "accounts/secondary/ui/NativeComputersView.h"

#include "accounts/secondary/ui/NativeFlowMessage.h"
#include "accounts/secondary/ui/SecondaryContent.h"
#include "accounts/secondary/ui/SecondaryPlainButton.h"
#include "accounts/service/AccountsStore.h"
#include "accounts/window/NativeConfirm.h"
#include "accounts/window/ui/NativeAlertBox.h"
#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeProminentButton.h"
#include "design/ui/NativeSpinner.h"
#include "design/ui/NativeSurface.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/NativeText.h"
#include "design/ui/PillButton.h"
#include "design/ui/PlainTip.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QVBoxLayout>

namespace ombrix {

namespace {

using OmbTokens::TextSize::control;
using OmbTokens::TextSize::detail;
using OmbTokens::TextSize::read;

NativeText* shownText(const QString& shown, const QFont& font, NativeTone tone, QWidget* parent) {
    auto* label = new NativeText(font, tone, parent);
    label->setMaxLines(0);
    label->setShown(shown);
    return label;
}

// Each helper below names its widget from a Latin-1 C string, and that object name is how each
// control is told apart.
NativeFlowMessage* message(const QString& shown, bool error, const char* name, QWidget* parent) {
    auto* made = new NativeFlowMessage(shown, error, parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

NativeProminentButton* prominent(const QString& title, const char* name, std::function<void()> action,
                                 QWidget* parent) {
    auto* made = new NativeProminentButton(title, parent);
    made->setObjectName(QString::fromLatin1(name));
    // The button is the connection's context, so the connection ends when the button is deleted
    // with an old drawing.
    QObject::connect(made, &QAbstractButton::clicked, made, std::move(action));
    return made;
}

PillButton* standard(const QString& title, const char* name, std::function<void()> action, QWidget* parent) {
    // PillButton is given the action when it is built; the prominent and plain buttons are instead
    // connected to clicked here.
    auto* made = new PillButton(title, false, std::move(action), parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

SecondaryPlainButton* plain(const QString& title, const char* name, std::function<void()> action, QWidget* parent) {
    auto* made = new SecondaryPlainButton(title, NativeTone::secondary, parent);
    made->setObjectName(QString::fromLatin1(name));
    QObject::connect(made, &QAbstractButton::clicked, made, std::move(action));
    return made;
}

// A row of a symbol and a text, as a label with an image is drawn.
QWidget* labelled(const QString& symbol, NativeTone symbolTone, const QString& shown, const QFont& font,
                  NativeTone tone, QWidget* parent) {
    auto* made = new QWidget(parent);
    auto* row = new QHBoxLayout(made);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(OmbTokens::Space::s4) + 2);
    // The symbol takes the font's pixel size, so it scales with the text beside it. The text takes
    // stretch 1, so it fills the rest of the row.
    row->addWidget(new NativeSymbol({symbol, qreal(font.pixelSize()), SymbolIcons::Weight::regular, symbolTone}, made));
    row->addWidget(shownText(shown, font, tone, made), 1);
    return made;
}

} // namespace

// The flow is a child of this view and is deleted with it. The first rebuild runs at once, so the
// screen is drawn before any changed signal arrives.
NativeComputersView::NativeComputersView(AccountsStore& store, std::optional<AccountsLinkState> link, QWidget* parent)
    : NativePage(parent), m_store(&store), m_flow(new NativeComputersFlow(store, std::move(link), this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    connect(m_flow, &NativeComputersFlow::changed, this, &NativeComputersView::rebuild);
    rebuild();
}

void NativeComputersView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every showing: the popover reopened while a link is pending finds it where it stands.
    m_flow->shown();
}

// This is true only while the store exists and has a client, and the flow holds neither a view nor
// an error. For example, a flow with an error gives false, so no spinner waits on a request that
// has already failed.
bool NativeComputersView::awaiting() const {
    // Without a client no answer is on its way.
    return m_store && m_store->api() && !m_flow->view() && !m_flow->error();
}

// Both prefetch calls only forward to the flow; the view keeps no prefetched state of its own.
void NativeComputersView::prefetch() { m_flow->prefetch(); }

void NativeComputersView::dropPrefetch() { m_flow->dropPrefetch(); }

void NativeComputersView::takeKeyboardFrom(const NativePage& earlier) {
    m_drawing.takeOver(earlier);
    // Drawn again so that content already standing gives the keyboard its place now.
    rebuild();
}

void NativeComputersView::rebuild() {
    // Once the store is gone nothing is drawn, since the list, the names and the errors all read
    // from it.
    if (!m_store)
        return;
    // The new column takes the flow's enabled state and the page's padding and spacing. Every
    // widget below goes into it, or is parented to m_content.
    QVBoxLayout* column = m_drawing.renew(m_flow->enabled(), kVerticalPadding, kSpacing);
    // This is reset before drawing, and only addJoin sets it again, so the field's edit handler
    // never touches a button from an earlier drawing.
    m_joinButton = nullptr;
    // The field is dropped whenever the join entry will not be drawn: a link in progress, another
    // entry, or no view yet. deleteLater keeps it alive until control returns to the event loop.
    if (m_flow->link() || m_flow->entry() != ComputerLinkEntry::join || !m_flow->view()) {
        // The field goes with the join screen; the text stays with the flow.
        if (m_field)
            m_field->deleteLater();
        m_field = nullptr;
    }

    const QString phase = m_flow->link() ? m_flow->link()->phase : QString();
    // A new link phase folds the Show link disclosure. For example, going from offering to linking
    // and back starts it closed. The same phase across redraws keeps it as the user left it.
    if (phase != m_shownPhase) {
        m_shownPhase = phase;
        m_linkOpen = false;
    }

    if (!m_flow->view())
        SecondaryContent::addSpinner(column, m_content);
    else if (const auto& link = m_flow->link())
        addLink(column, *link);
    else
        switch (m_flow->entry()) {
        case ComputerLinkEntry::list:
            addList(column);
            break;
        case ComputerLinkEntry::choose:
            addChoose(column);
            break;
        case ComputerLinkEntry::join:
            addJoin(column);
            break;
        }
    // The working spinner and the error are added after whichever main state was drawn, so both
    // can stand under it at once.
    if (m_flow->working())
        SecondaryContent::addSpinner(column, m_content);
    if (const auto& error = m_flow->error())
        SecondaryContent::addError(column, m_content, m_store->display(*error));
    // The spinner stands in for an answer that may bring the control back.
    m_drawing.place(awaiting());
    // This runs on every redraw, so a confirmation the flow has cleared withdraws a box that is
    // still up.
    followConfirmation();
    followAwaiting();
}

// The service card shows when the service is down or outdated. The link button needs the service
// up, and the Running disclosure needs it up and current. For example, a service that is up but
// outdated gets the update card and the link button, with no disclosure.
void NativeComputersView::addList(QVBoxLayout* column) {
    const NativeComputersFlow& flow = *m_flow;
    const bool up = flow.serviceUp();
    if (!up || flow.serviceOutdated()) {
        auto* inside = new QWidget;
        auto* lines = new QVBoxLayout(inside);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(kCardSpacing);
        auto* title = labelled(
            QStringLiteral("network"), NativeTone::primary,
            up ? flow.text(QStringLiteral("Service à mettre à jour"), QStringLiteral("Service needs an update"))
               : flow.text(QStringLiteral("Service arrêté"), QStringLiteral("Service stopped")),
            Brand::body(control, QFont::DemiBold), NativeTone::primary, inside);
        title->setObjectName(QStringLiteral("serviceTitle"));
        lines->addWidget(title);
        lines->addWidget(message(flow.text(QStringLiteral("Nécessaire pour relier vos ordinateurs."),
                                           QStringLiteral("Needed to link your computers.")),
                                 false, "serviceNeeded", inside));
        lines->addWidget(
            prominent(
                up ? flow.text(QStringLiteral("Mettre à jour le service"), QStringLiteral("Update service"))
                   : flow.text(QStringLiteral("Démarrer le service"), QStringLiteral("Start service")),
                "startService", [flow = m_flow] { flow->ask(ComputerConfirmation::daemon()); }, inside),
            0, Qt::AlignLeft);
        auto* card = new NativeSurface(inside, m_content);
        card->setObjectName(QStringLiteral("serviceCard"));
        column->addWidget(card);
    }
    // This holds a value here, since rebuild reaches the entries only when the flow has a view.
    const auto& computers = flow.view()->computers;
    if (!computers.isEmpty()) {
        auto* list = new QWidget(m_content);
        list->setObjectName(QStringLiteral("computers"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        // There is one row per computer, in the order the view gives, with no spacing between
        // rows.
        for (const AccountsComputerView& computer : computers)
            rows->addWidget(computerRow(computer, list));
        column->addWidget(list);
    } else {
        column->addWidget(message(flow.text(QStringLiteral("Retrouvez vos sessions sur un autre ordinateur."),
                                            QStringLiteral("Take your sessions to another computer.")),
                                  false, "empty", m_content));
    }
    if (up)
        column->addWidget(prominent(
                              flow.text(QStringLiteral("Relier un ordinateur"), QStringLiteral("Link a computer")),
                              "linkAComputer", [flow = m_flow] { flow->linkAComputer(); }, m_content),
                          0, Qt::AlignLeft);
    if (up && !flow.serviceOutdated()) {
        auto* inside = new QWidget;
        auto* row = new QHBoxLayout(inside);
        row->setContentsMargins(0, kDisclosurePadding, 0, 0);
        row->addWidget(shownText(flow.text(QStringLiteral("Service Ombrix"), QStringLiteral("Ombrix service")),
                                 Brand::body(control), NativeTone::primary, inside));
        row->addStretch(1);
        row->addWidget(shownText(flow.text(QStringLiteral("Actif"), QStringLiteral("Running")), Brand::body(control),
                                 NativeTone::secondary, inside));
        auto* details =
            new NativeDisclosure(flow.text(QStringLiteral("Détails"), QStringLiteral("Details")), inside, m_content);
        details->setObjectName(QStringLiteral("details"));
        details->setTitleLook(Brand::body(detail), true);
        // The disclosure is built again on each redraw, so its open state is restored from
        // m_detailsOpen and written back on every toggle.
        details->setExpanded(m_detailsOpen);
        connect(details, &NativeDisclosure::expandedChanged, this, [this](bool open) { m_detailsOpen = open; });
        column->addWidget(details);
    }
}

QWidget* NativeComputersView::computerRow(const AccountsComputerView& computer, QWidget* parent) {
    auto* row = new QWidget(parent);
    // The row's object name joins the machine id to its prefix, so two computers with the same
    // shown name still get distinct rows.
    row->setObjectName(QStringLiteral("computer:") + computer.machineId);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, kRowPadding, 0, kRowPadding);
    line->setSpacing(int(OmbTokens::Space::s12));
    line->addWidget(
        new NativeSymbol({QStringLiteral("desktopcomputer"), qreal(kComputerSymbolSize), SymbolIcons::Weight::regular,
                          NativeTone::secondary, QSize(kComputerSymbolFrame, kComputerSymbolSize)},
                         row),
        0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(kRowLineSpacing);
    // The shown name is used for both the row's title and the menu button's tip.
    const QString shownName = m_store->display(computer.name);
    auto* name = new NativeText(Brand::body(control, QFont::DemiBold), NativeTone::primary, row);
    name->setShown(shownName);
    name->setObjectName(QStringLiteral("name"));
    lines->addWidget(name);
    auto* status = new NativeText(Brand::body(detail), NativeTone::secondary, row);
    status->setShown(m_flow->statusWord(computer));
    status->setObjectName(QStringLiteral("status"));
    lines->addWidget(status);
    line->addLayout(lines, 1);
    line->addSpacing(int(OmbTokens::Space::s4));
    auto* menu = new NativeMenuButton({QStringLiteral("ellipsis"), control, SymbolIcons::Weight::regular,
                                       NativeTone::secondary, QSize(kMenuFrameWidth, kMenuFrameHeight)},
                                      row);
    menu->setObjectName(QStringLiteral("menu"));
    setPlainTip(menu, m_flow->text(QStringLiteral("Actions sur "), QStringLiteral("Actions for ")) + shownName);
    const QString forgetTitle =
        m_flow->text(QStringLiteral("Oublier cet ordinateur…"), QStringLiteral("Forget this computer…"));
    // The menu is filled as it is shown. The name and id are captured by value, so the action
    // still points at this computer after a redraw deletes the row. The flow is the action's
    // context.
    menu->setFill([flow = m_flow, name = computer.name, id = computer.machineId, forgetTitle](QMenu& shown) {
        shown.addAction(forgetTitle, flow, [flow, name, id] { flow->ask(ComputerConfirmation::forget(name, id)); });
    });
    line->addWidget(menu, 0, Qt::AlignVCenter);
    return row;
}

void NativeComputersView::addChoose(QVBoxLayout* column) {
    const NativeComputersFlow& flow = *m_flow;
    column->addWidget(
        message(flow.text(QStringLiteral("Un lien permet de retrouver vos sessions sur l'autre ordinateur."),
                          QStringLiteral("A link lets you take your sessions to the other computer.")),
                false, "chooseMessage", m_content));
    auto* create = prominent(
        flow.text(QStringLiteral("Créer un lien"), QStringLiteral("Create a link")), "createLink",
        [flow = m_flow] { flow->createLink(); }, m_content);
    // Create a link is disabled while the flow's canCreate is false; the other two buttons are not
    // gated here.
    create->setEnabled(flow.canCreate());
    column->addWidget(create, 0, Qt::AlignLeft);
    column->addWidget(standard(
                          flow.text(QStringLiteral("J'ai déjà un lien"), QStringLiteral("I already have a link")),
                          "alreadyHaveLink", [flow = m_flow] { flow->alreadyHaveLink(); }, m_content),
                      0, Qt::AlignLeft);
    column->addWidget(plain(
                          flow.text(QStringLiteral("Retour aux ordinateurs"), QStringLiteral("Back to computers")),
                          "backToComputers", [flow = m_flow] { flow->backToComputers(); }, m_content),
                      0, Qt::AlignLeft);
}

void NativeComputersView::addJoin(QVBoxLayout* column) {
    const NativeComputersFlow& flow = *m_flow;
    column->addWidget(message(flow.text(QStringLiteral("Collez le lien de l'autre ordinateur."),
                                        QStringLiteral("Paste the link from your other computer.")),
                              false, "joinMessage", m_content));
    // The field outlives the redraws (the screen drawn again while the user types): it keeps its text, its cursor
    // and the keyboard. Never given another parent, which would take the keyboard from it.
    if (!m_field) {
        m_field = new QLineEdit(m_content);
        m_field->setObjectName(QStringLiteral("pasted"));
        // setText runs only when the field is created: the flow's pasted text seeds a new field,
        // while a kept field keeps what the user typed.
        m_field->setText(flow.pasted());
        // Return in the field starts nothing: only the button does.
        connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
            // textEdited fires only for the user's edits, not for setText. The join button is
            // enabled in place, with no redraw, so typing never rebuilds the screen under the
            // cursor.
            m_flow->setPasted(text);
            if (m_joinButton)
                m_joinButton->setEnabled(m_flow->canJoin());
        });
    }
    const QString fieldName = flow.text(QStringLiteral("Lien de connexion"), QStringLiteral("Connection link"));
    m_field->setPlaceholderText(fieldName);
    // The placeholder is the field's label: what assistive technologies name it by (its text is its value).
    m_field->setAccessibleName(fieldName);
    // The kept field goes into each new column, under the same m_content it was created with.
    column->addWidget(m_field);
    m_field->show();
    auto* join = prominent(
        flow.text(QStringLiteral("Relier"), QStringLiteral("Link")), "join", [flow = m_flow] { flow->joinLink(); },
        m_content);
    join->setEnabled(flow.canJoin());
    // This is kept so the field's handler can update the button between redraws; rebuild clears it
    // first.
    m_joinButton = join;
    column->addWidget(join, 0, Qt::AlignLeft);
    column->addWidget(plain(
                          flow.text(QStringLiteral("Retour"), QStringLiteral("Back")), "back",
                          [flow = m_flow] { flow->back(); }, m_content),
                      0, Qt::AlignLeft);
}

void NativeComputersView::addLink(QVBoxLayout* column, const AccountsLinkState& link) {
    const NativeComputersFlow& flow = *m_flow;
    const AccountsStore& store = *m_store;
    // Each link class draws its own block and returns, so nothing from the list, choose or join
    // entries is drawn under a link.
    switch (NativeComputersFlow::linkClass(link)) {
    case NativeComputersFlow::LinkClass::offering: {
        column->addWidget(message(flow.text(QStringLiteral("Sur l'autre ordinateur, collez ce lien dans Ordinateurs."),
                                            QStringLiteral("On your other computer, paste this link into Computers.")),
                                  false, "offerMessage", m_content));
        // The copy button and the shown link appear only once the link text exists. Before that,
        // only the message, the expiry and the stop button are drawn.
        if (link.link) {
            column->addWidget(prominent(
                                  flow.text(QStringLiteral("Copier le lien"), QStringLiteral("Copy link")), "copyLink",
                                  [flow = m_flow] { flow->copyLink(); }, m_content),
                              0, Qt::AlignLeft);
            auto* inside = new QWidget;
            auto* lines = new QVBoxLayout(inside);
            lines->setContentsMargins(0, kDisclosurePadding, 0, 0);
            auto* code = new QLabel(inside);
            code->setObjectName(QStringLiteral("linkText"));
            // The link is shown as plain text in the system's fixed font at the detail size. It
            // wraps and can be selected with the mouse but not edited.
            code->setTextFormat(Qt::PlainText);
            code->setText(store.display(*link.link));
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            mono.setPixelSize(int(detail));
            code->setFont(mono);
            code->setWordWrap(true);
            code->setTextInteractionFlags(Qt::TextSelectableByMouse);
            lines->addWidget(code);
            auto* shown = new NativeDisclosure(
                flow.text(QStringLiteral("Afficher le lien"), QStringLiteral("Show link")), inside, m_content);
            shown->setObjectName(QStringLiteral("showLink"));
            shown->setTitleLook(Brand::body(detail), true);
            shown->setExpanded(m_linkOpen);
            connect(shown, &NativeDisclosure::expandedChanged, this, [this](bool open) { m_linkOpen = open; });
            column->addWidget(shown);
        }
        // The expiry line shows only when the link has an expiry time and the flow makes a line of
        // it for the system locale. If either is missing, there is no line.
        if (const std::optional<QString> line =
                link.expiresAt ? flow.expiry(*link.expiresAt, QLocale::system()) : std::nullopt) {
            auto* expiry = new NativeText(Brand::body(detail), NativeTone::secondary, m_content);
            expiry->setShown(*line);
            expiry->setObjectName(QStringLiteral("expiry"));
            column->addWidget(expiry);
        }
        column->addWidget(plain(
                              flow.text(QStringLiteral("Arrêter l'attente"), QStringLiteral("Stop waiting")),
                              "stopWaiting", [flow = m_flow] { flow->stopWaiting(); }, m_content),
                          0, Qt::AlignLeft);
        return;
    }
    case NativeComputersFlow::LinkClass::linking: {
        auto* waiting = new QWidget(m_content);
        waiting->setObjectName(QStringLiteral("linking"));
        auto* row = new QHBoxLayout(waiting);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kWaitingSpacing);
        row->addWidget(new NativeSpinner(NativeSpinner::Size::small, waiting));
        row->addWidget(shownText(flow.text(QStringLiteral("Liaison en cours…"), QStringLiteral("Linking…")),
                                 Brand::body(control), NativeTone::primary, waiting),
                       1);
        column->addWidget(waiting);
        // Here Stop waiting is a standard button; the offering block draws the same action as a
        // plain one.
        column->addWidget(standard(
                              flow.text(QStringLiteral("Arrêter l'attente"), QStringLiteral("Stop waiting")),
                              "stopWaiting", [flow = m_flow] { flow->stopWaiting(); }, m_content),
                          0, Qt::AlignLeft);
        return;
    }
    case NativeComputersFlow::LinkClass::done: {
        // both has three states. Unset gives Link needs checking, true gives Computers linked, and
        // false gives One-way link. Only true takes the running tone and the checkmark; the other
        // two take the warning tone and the arrows.
        const bool both = link.both.value_or(false);
        QString title;
        if (!link.both)
            title = flow.text(QStringLiteral("Lien à vérifier"), QStringLiteral("Link needs checking"));
        else if (both)
            title = flow.text(QStringLiteral("Ordinateurs reliés"), QStringLiteral("Computers linked"));
        else
            title = flow.text(QStringLiteral("Lien partiel"), QStringLiteral("One-way link"));
        const NativeTone tone = both ? NativeTone::running : NativeTone::warning;
        auto* label =
            labelled(both ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("arrow.left.arrow.right"), tone,
                     title, Brand::body(read, QFont::DemiBold), tone, m_content);
        label->setObjectName(QStringLiteral("outcome"));
        column->addWidget(label);
        if (link.name)
            column->addWidget(message(store.display(*link.name), false, "linkedName", m_content));
        // A refusal text wins over the unconfirmed note. The note shows whenever both is not true,
        // whether it is unset or false.
        if (link.refused)
            column->addWidget(message(store.display(*link.refused), false, "refused", m_content));
        else if (!both)
            column->addWidget(message(flow.text(QStringLiteral("Le retour de liaison n'est pas confirmé."),
                                                QStringLiteral("The return connection is not confirmed.")),
                                      false, "unconfirmed", m_content));
        // A full link ends with Done. Any other outcome offers Back to computers, and both call
        // finishLink.
        column->addWidget(
            prominent(
                both ? flow.text(QStringLiteral("Terminer"), QStringLiteral("Done"))
                     : flow.text(QStringLiteral("Retour aux ordinateurs"), QStringLiteral("Back to computers")),
                "finish", [flow = m_flow] { flow->finishLink(); }, m_content),
            0, Qt::AlignLeft);
        return;
    }
    case NativeComputersFlow::LinkClass::ended: {
        // Only the error phase draws the message as an error. The text comes from the link if it
        // has one, else the expired note, else Waiting stopped. For example, an expired link with
        // no text and no error shows This link expired as a plain message.
        const bool failed = link.phaseWord() == AccountsLinkState::Phase::Error;
        QString shown;
        if (link.text)
            shown = store.display(*link.text);
        else if (link.expired.value_or(false))
            shown = flow.text(QStringLiteral("Ce lien a expiré."), QStringLiteral("This link expired."));
        else
            shown = flow.text(QStringLiteral("L'attente est arrêtée."), QStringLiteral("Waiting stopped."));
        column->addWidget(message(shown, failed, "ended", m_content));
        column->addWidget(prominent(
                              flow.text(QStringLiteral("Réessayer"), QStringLiteral("Try again")), "tryAgain",
                              [flow = m_flow] { flow->tryAgain(); }, m_content),
                          0, Qt::AlignLeft);
        column->addWidget(plain(
                              flow.text(QStringLiteral("Terminer"), QStringLiteral("Done")), "finish",
                              [flow = m_flow] { flow->finishLink(); }, m_content),
                          0, Qt::AlignLeft);
        return;
    }
    // This block has no button; it leaves the screen as it is until the flow's state changes
    // again.
    case NativeComputersFlow::LinkClass::unavailable:
        column->addWidget(
            message(flow.text(QStringLiteral("État du lien indisponible"), QStringLiteral("Link status unavailable")),
                    false, "unavailable", m_content));
        return;
    }
}

void NativeComputersView::followConfirmation() {
    const auto& confirmation = m_flow->confirmation();
    // With no question pending, the box is withdrawn, so a confirmation cleared by the flow takes
    // a box that is still up with it.
    if (!confirmation) {
        NativeAlertBox::withdraw(m_alert, this);
        return;
    }
    // The box not answered yet, up or put away with the closed popover, holds the question.
    if (m_alert)
        return;
    // Only forget is drawn as destructive; any other kind is asked as the service question.
    const bool forget = confirmation->kind == ComputerConfirmation::Kind::forget;
    NativeAlert alert;
    alert.title =
        forget ? m_flow->text(QStringLiteral("Oublier cet ordinateur ?"), QStringLiteral("Forget this computer?"))
               : m_flow->text(QStringLiteral("Démarrer ou mettre à jour le service ?"),
                              QStringLiteral("Start or update the service?"));
    alert.message = m_flow->text(QStringLiteral("Cette action modifie la configuration de cet ordinateur."),
                                 QStringLiteral("This changes this computer's configuration."));
    alert.primary = m_flow->text(QStringLiteral("Confirmer"), QStringLiteral("Confirm"));
    alert.destructive = forget;
    alert.cancel = m_flow->text(QStringLiteral("Annuler"), QStringLiteral("Cancel"));
    // open() shows the box without blocking this redraw, and the answer arrives later through
    // finished.
    QMessageBox* box = NativeAlertBox::create(alert, window());
    m_alert = box;
    connect(box, &QDialog::finished, this, [this, box] {
        // Either button, Escape or closing the box: the question is answered once.
        m_alert = nullptr;
        // m_alert is cleared before answering, so a redraw caused by the answer finds no box and
        // can open one for the next confirmation.
        m_flow->answer(NativeAlertBox::confirmed(*box));
    });
    box->open();
}

} // namespace ombrix
