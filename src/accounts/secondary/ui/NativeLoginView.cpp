/*
 * Draws the sign-in screen from its NativeLoginFlow. The flow's changed signal runs rebuild, which
 * renews the content through m_drawing and lays it out from the flow's state. When no kind is
 * chosen, it lists the store's kinds. When one is chosen, it shows that kind's heading, then
 * either the current sign-in phase or a single primary button, then the other-methods disclosure
 * when the flow shows it. A spinner and an error line follow while the flow works or after it
 * fails. Buttons call straight into the flow. The view keeps only the open state of the command
 * and link disclosures, and resets it when the phase word changes.
 */
#include "accounts/secondary/ui/NativeLoginView.h"

#include "accounts/secondary/ui/NativeFlowMessage.h"
#include "accounts/secondary/ui/SecondaryContent.h"
#include "accounts/secondary/ui/SecondaryProviderIcon.h"
#include "accounts/service/AccountsStore.h"
#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/PillFace.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativePicker.h"
#include "design/ui/NativeProminentButton.h"
#include "design/ui/NativeSpinner.h"
#include "design/ui/NativeSurface.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/NativeText.h"
#include "design/ui/PillButton.h"

#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ombrix {

namespace {

using OmbTokens::TextSize::control;
using OmbTokens::TextSize::detail;

// The system's fixed-width font at a pixel size (the fraction dropped by the int cast) and a
// weight; used for commands, links and the ticket code.
QFont mono(qreal size, QFont::Weight weight = QFont::Normal) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(int(size));
    font.setWeight(weight);
    return font;
}

// A NativeText owned by parent, with its text set.
NativeText* loginText(const QString& shown, const QFont& font, NativeTone tone, QWidget* parent) {
    auto* label = new NativeText(font, tone, parent);
    label->setShown(shown);
    return label;
}

// Selectable monospaced engine text (a command, a link), wrapped anywhere.
QLabel* codeText(const QString& shown, QWidget* parent) {
    auto* label = new QLabel(parent);
    // PlainText keeps engine output from being read as rich text; mouse selection lets the user
    // copy a command or link.
    label->setTextFormat(Qt::PlainText);
    label->setText(shown);
    label->setFont(mono(detail));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A PillButton that runs action and is named for lookup; loginButton below makes a
// NativeProminentButton instead.
PillButton* button(const QString& title, const char* name, std::function<void()> action, QWidget* parent) {
    auto* made = new PillButton(title, false, std::move(action), parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

NativeProminentButton* loginButton(const QString& title, const char* name, std::function<void()> action,
                                   QWidget* parent) {
    auto* made = new NativeProminentButton(title, parent);
    made->setObjectName(QString::fromLatin1(name));
    // The button itself is the connection's context, so the action is disconnected when the button
    // is destroyed.
    QObject::connect(made, &QAbstractButton::clicked, made, std::move(action));
    return made;
}

// A row of the kind list: the kind's icon, its name and a chevron; the whole row takes clicks, and Tab, Space and
// Return as any button.
class KindRow : public QPushButton {
public:
    KindRow(const QString& kind, const QString& name, QWidget* parent) : QPushButton(parent) {
        setFlat(true);
        // Named kind:<kind> for lookup; name is both the visible text and, below, the accessible
        // name.
        setObjectName(QStringLiteral("kind:") + kind);
        // The row draws its name as a child: assistive technologies read it from the row itself.
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        // Reached by Tab, not by a click: a click acts and leaves the keyboard where it was.
        setFocusPolicy(Qt::TabFocus);
        // The icon and the chevron reach the row's ends: the ring stands a little outside them, so that it hides
        // neither.
        new NativeFocusRing(this, [](const QWidget& control) {
            // The outline is the row's rectangle widened by kRingApart on the left and right only,
            // with the key radius.
            return NativeFocusRing::Outline{QRectF(control.rect()).adjusted(-kRingApart, 0, kRingApart, 0),
                                            OmbTokens::Radius::key};
        });
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, NativeLoginView::kRowPadding, 0, NativeLoginView::kRowPadding);
        row->setSpacing(int(OmbTokens::Space::s12));
        auto* icon = new SecondaryProviderIcon(kind, this);
        row->addWidget(icon);
        row->addWidget(loginText(name, Brand::body(control, QFont::Medium), NativeTone::primary, this));
        row->addStretch(1);
        row->addSpacing(int(OmbTokens::Space::s8));
        row->addWidget(new NativeSymbol(
            {QStringLiteral("chevron.right"), detail, SymbolIcons::Weight::medium, NativeTone::secondary}, this));
        // Every child lets mouse events through, so a click anywhere on the row reaches the button
        // itself and shows its pointing cursor.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The button has no text or icon of its own, so its size comes from the laid-out children.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {} // the row draws only its children

private:
    // The ring's width plus its inner gap plus 3 pixels: how far the outline stands outside each
    // end of the row.
    static constexpr qreal kRingApart = NativeFocusRing::kWidth + NativeFocusRing::kInner + 3;
};

} // namespace

NativeLoginView::NativeLoginView(AccountsStore& store, std::optional<LoginPhase> phase, QWidget* parent)
    : NativePage(parent), m_store(&store), m_flow(new NativeLoginFlow(store, std::move(phase), this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Same wiring as the other secondary pages: every change of the flow redraws the whole screen.
    connect(m_flow, &NativeLoginFlow::changed, this, &NativeLoginView::rebuild);
    rebuild();
}

void NativeLoginView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every showing: the popover reopened after the browser took the focus finds the sign-in where it stands.
    m_flow->shown();
}

void NativeLoginView::takeKeyboardFrom(const NativePage& earlier) {
    m_drawing.takeOver(earlier);
    // Drawn again so that content already standing gives the keyboard its place now.
    rebuild();
}

void NativeLoginView::rebuild() {
    if (!m_store)
        return;
    // renew drops the previous content and returns an empty column; the flow's enabled flag is
    // passed with it.
    QVBoxLayout* column = m_drawing.renew(m_flow->enabled(), kVerticalPadding, kSpacing);

    // The phase word is empty when there is no phase. When the word differs from the last one
    // drawn, both disclosures close, so a new phase starts folded. While the word stays the same,
    // each rebuild restores them as the user left them.
    const QString word = m_flow->phase() ? m_flow->phase()->phase : QString();
    if (word != m_shownWord) {
        m_shownWord = word;
        m_commandOpen = false;
        m_linkOpen = false;
    }

    // A chosen kind gets its own screen; with none, the kind list is drawn instead.
    if (const auto kind = m_flow->descriptor()) {
        addHeading(column, *kind);
        if (const auto& phase = m_flow->phase())
            addPhase(column, *phase);
        else
            switch (NativeLoginFlow::primary(*kind, m_store->state())) {
            case NativeLoginFlow::Primary::signIn:
                column->addWidget(loginButton(
                                      m_store->text(QStringLiteral("Se connecter"), QStringLiteral("Sign in")),
                                      "signIn", [flow = m_flow] { flow->signIn(); }, m_content),
                                  0, Qt::AlignLeft);
                break;
            case NativeLoginFlow::Primary::copyCommand:
                column->addWidget(
                    loginButton(
                        m_store->text(QStringLiteral("Copier la commande"), QStringLiteral("Copy command")),
                        "copyCommand", [flow = m_flow] { flow->copyCommand(); }, m_content),
                    0, Qt::AlignLeft);
                break;
            case NativeLoginFlow::Primary::openTerminal:
                column->addWidget(
                    loginButton(
                        m_store->text(QStringLiteral("Ouvrir le terminal"), QStringLiteral("Open Terminal")),
                        "openTerminal", [flow = m_flow] { flow->openTerminal(); }, m_content),
                    0, Qt::AlignLeft);
                break;
            }
        // Drawn under either the phase or the primary button, only when the flow says so.
        if (m_flow->showsOtherMethods())
            addOtherMethods(column, *kind);
    } else {
        addKindList(column);
    }
    // Spinner and error come after everything else, so they always close the column.
    if (m_flow->working())
        SecondaryContent::addSpinner(column, m_content);
    if (const auto& error = m_flow->error())
        SecondaryContent::addError(column, m_content, m_store->display(*error));
    m_drawing.place();
}

void NativeLoginView::addKindList(QVBoxLayout* column) {
    const auto& state = m_store->state();
    // Nothing is drawn while the store has no state.
    if (!state)
        return;
    auto* list = new QWidget(m_content);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const AccountKindView& kind : state->kinds) {
        auto* row = new KindRow(kind.kind, AccountsStore::provider(kind.kind), list);
        // A kind the store does not mark designate is disabled and faded; its tip gives the reason
        // when the store has one.
        row->setEnabled(kind.designate);
        if (!kind.designate) {
            // The row's children draw their own tones: the row fades as a whole, as the kit's buttons do.
            auto* faded = new QGraphicsOpacityEffect(row);
            faded->setOpacity(PillFace::kDisabledOpacity);
            row->setGraphicsEffect(faded);
        }
        // An empty string clears the tip when there is no reason.
        row->setToolTip(kind.why ? m_store->display(*kind.why) : QString());
        // The click captures a copy of the kind's id, so choose gets the row's kind even after the
        // state changes.
        connect(row, &QAbstractButton::clicked, this, [flow = m_flow, id = kind.kind] { flow->choose(id); });
        rows->addWidget(row);
    }
    column->addWidget(list);
}

void NativeLoginView::addHeading(QVBoxLayout* column, const AccountKindView& kind) {
    auto* heading = new QWidget(m_content);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kHeadingSpacing);
    row->addWidget(new SecondaryProviderIcon(kind.kind, heading), 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(kHeadingLineSpacing);
    auto* name = loginText(AccountsStore::provider(kind.kind), Brand::body(OmbTokens::TextSize::read, QFont::DemiBold),
                           NativeTone::primary, heading);
    name->setObjectName(QStringLiteral("kindName"));
    lines->addWidget(name);
    // The account line appears only when the flow gives one.
    if (const auto accountLine = m_flow->accountLine()) {
        auto* line = loginText(*accountLine, Brand::body(detail), NativeTone::secondary, heading);
        line->setObjectName(QStringLiteral("accountLine"));
        lines->addWidget(line);
    }
    row->addLayout(lines, 1);
    column->addWidget(heading);
}

void NativeLoginView::addPhase(QVBoxLayout* column, const LoginPhase& phase) {
    const AccountsStore& store = *m_store;
    switch (phase.phaseWord()) {
    case LoginPhase::Phase::Starting:
    // Starting and Waiting draw the same thing: a small spinner with the waiting line, Cancel,
    // and, when the phase has a command, that command folded in a disclosure.
    case LoginPhase::Phase::Waiting: {
        auto* waiting = new QWidget(m_content);
        auto* row = new QHBoxLayout(waiting);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kWaitingSpacing);
        row->addWidget(new NativeSpinner(NativeSpinner::Size::small, waiting));
        row->addWidget(
            loginText(store.text(QStringLiteral("En attente de connexion…"), QStringLiteral("Waiting for sign-in…")),
                      Brand::body(control), NativeTone::primary, waiting));
        row->addStretch(1);
        column->addWidget(waiting);
        column->addWidget(button(
                              store.text(QStringLiteral("Annuler"), QStringLiteral("Cancel")), "cancel",
                              [flow = m_flow] { flow->cancelSignIn(); }, m_content),
                          0, Qt::AlignLeft);
        if (phase.command) {
            auto* content = new QWidget;
            auto* inner = new QVBoxLayout(content);
            inner->setContentsMargins(0, kDisclosurePadding, 0, 0);
            inner->addWidget(codeText(store.display(*phase.command), content));
            auto* disclosure = new NativeDisclosure(store.text(QStringLiteral("Commande"), QStringLiteral("Command")),
                                                    content, m_content);
            disclosure->setObjectName(QStringLiteral("command"));
            disclosure->setTitleLook(Brand::body(detail), true);
            // The disclosure opens as m_commandOpen says, and every toggle writes back, so the
            // state survives the rebuilds that follow until the phase word changes.
            disclosure->setExpanded(m_commandOpen);
            connect(disclosure, &NativeDisclosure::expandedChanged, this, [this](bool open) { m_commandOpen = open; });
            column->addWidget(disclosure);
        }
        return;
    }
    case LoginPhase::Phase::Ticket: {
        // A ticket phase without a ticket draws nothing.
        if (!phase.ticket)
            return;
        const AccountsLoginTicket& ticket = *phase.ticket;
        // The code card is drawn only when the ticket has a code; the copy button goes through the
        // flow rather than copying the shown text itself.
        if (ticket.code) {
            auto* card = new QWidget;
            auto* row = new QHBoxLayout(card);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(int(OmbTokens::Space::s12));
            // The code is what the user types elsewhere: it is never masked.
            auto* code = loginText(*ticket.code, mono(kCodeSize, QFont::DemiBold), NativeTone::primary, card);
            code->setObjectName(QStringLiteral("code"));
            row->addWidget(code);
            row->addStretch(1);
            row->addSpacing(int(OmbTokens::Space::s4));
            auto* copy = new NativeSymbolButton({QStringLiteral("doc.on.doc"), control, SymbolIcons::Weight::regular,
                                                 NativeTone::primary, QSize(kCopyIconFrame, kCopyIconFrame)},
                                                card);
            const QString copyCode = store.text(QStringLiteral("Copier le code"), QStringLiteral("Copy code"));
            copy->setToolTip(copyCode);
            copy->setAccessibleName(copyCode);
            copy->setObjectName(QStringLiteral("copyCode"));
            connect(copy, &QAbstractButton::clicked, this, [flow = m_flow] { flow->copyCode(); });
            row->addWidget(copy);
            column->addWidget(new NativeSurface(card, m_content));
        }
        column->addWidget(loginButton(
                              store.text(QStringLiteral("Ouvrir la page"), QStringLiteral("Open sign-in page")),
                              "openPage", [flow = m_flow] { flow->openPage(); }, m_content),
                          0, Qt::AlignLeft);
        // The expiry line needs both an expiry in the ticket and a line worded by the flow for the
        // system locale; if either is missing, there is no line.
        if (const std::optional<QString> line =
                ticket.expiresAt ? m_flow->expiry(*ticket.expiresAt, QLocale::system()) : std::nullopt) {
            auto* expiry = loginText(*line, Brand::body(detail), NativeTone::secondary, m_content);
            expiry->setObjectName(QStringLiteral("expiry"));
            column->addWidget(expiry);
        }
        // Every ticket gets a link disclosure, holding the URL through store.display and a Copy
        // link button; m_linkOpen restores it as the user left it.
        auto* content = new QWidget;
        auto* inner = new QVBoxLayout(content);
        inner->setContentsMargins(0, kDisclosurePadding, 0, 0);
        inner->setSpacing(kHeadingSpacing);
        inner->addWidget(codeText(store.display(ticket.url), content));
        inner->addWidget(button(
                             store.text(QStringLiteral("Copier le lien"), QStringLiteral("Copy link")), "copyLink",
                             [flow = m_flow] { flow->copyLink(); }, content),
                         0, Qt::AlignLeft);
        auto* disclosure = new NativeDisclosure(
            store.text(QStringLiteral("Lien de connexion"), QStringLiteral("Sign-in link")), content, m_content);
        disclosure->setObjectName(QStringLiteral("link"));
        disclosure->setTitleLook(Brand::body(detail), true);
        disclosure->setExpanded(m_linkOpen);
        connect(disclosure, &NativeDisclosure::expandedChanged, this, [this](bool open) { m_linkOpen = open; });
        column->addWidget(disclosure);
        return;
    }
    // Done shows the check in the running tone, then the account through store.display when the
    // phase names one, then a Done button.
    case LoginPhase::Phase::Done: {
        auto* done = new QWidget(m_content);
        auto* row = new QHBoxLayout(done);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new NativeSymbol(
            {QStringLiteral("checkmark.circle.fill"), control, SymbolIcons::Weight::regular, NativeTone::running},
            done));
        row->addWidget(loginText(store.text(QStringLiteral("Compte connecté"), QStringLiteral("Account connected")),
                                 Brand::body(control), NativeTone::running, done));
        row->addStretch(1);
        column->addWidget(done);
        if (phase.who)
            column->addWidget(new NativeFlowMessage(store.display(*phase.who), false, m_content));
        column->addWidget(loginButton(
                              store.text(QStringLiteral("Terminer"), QStringLiteral("Done")), "done",
                              [flow = m_flow] { flow->done(); }, m_content),
                          0, Qt::AlignLeft);
        return;
    }
    case LoginPhase::Phase::Error: {
        // The phase's own text when there is one, otherwise a fallback; either way it passes
        // through store.display and is shown as an error.
        const QString failure =
            phase.text ? *phase.text
                       : store.text(QStringLiteral("Connexion impossible"), QStringLiteral("Sign-in failed"));
        auto* message = new NativeFlowMessage(store.display(failure), true, m_content);
        message->setObjectName(QStringLiteral("failure"));
        column->addWidget(message);
        column->addWidget(loginButton(
                              store.text(QStringLiteral("Réessayer"), QStringLiteral("Try again")), "tryAgain",
                              [flow = m_flow] { flow->tryAgain(); }, m_content),
                          0, Qt::AlignLeft);
        return;
    }
    // Any other phase word gets only a neutral message, with no action.
    case LoginPhase::Phase::Other:
        column->addWidget(new NativeFlowMessage(
            store.text(QStringLiteral("État de connexion indisponible"), QStringLiteral("Sign-in status unavailable")),
            false, m_content));
        return;
    }
}

void NativeLoginView::addOtherMethods(QVBoxLayout* column, const AccountKindView& kind) {
    const AccountsStore& store = *m_store;
    auto* content = new QWidget;
    content->setFont(Brand::body(control));
    auto* methods = new QVBoxLayout(content);
    methods->setContentsMargins(0, kOtherMethodsPadding, 0, 0);
    methods->setSpacing(int(OmbTokens::Space::s12));
    // Each method is added only when the flow offers it, except Copy command, which is always
    // present, so the disclosure is never empty.
    if (m_flow->offersCode())
        methods->addWidget(
            button(
                store.text(QStringLiteral("Se connecter avec un code"), QStringLiteral("Sign in with a code")),
                "signInWithCode", [flow = m_flow] { flow->signInWithCode(); }, content),
            0, Qt::AlignLeft);
    if (m_flow->offersTerminal()) {
        if (m_flow->offersTerminalPicker()) {
            auto* pickerRow = new QWidget(content);
            auto* row = new QHBoxLayout(pickerRow);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(int(OmbTokens::Space::s8));
            NativeText* label =
                loginText(QStringLiteral("Terminal"), Brand::body(control), NativeTone::primary, pickerRow);
            row->addWidget(label);
            auto* picker = new NativePicker(pickerRow);
            label->setBuddy(picker); // what the picker is for, told to assistive technologies
            picker->setObjectName(QStringLiteral("terminalPicker"));
            // The picker lists the store's terminals, with each entry's id as its data.
            for (const AccountsTerminalView& terminal : *store.state()->terminals)
                picker->addItem(terminal.name, terminal.id);
            // findData gives -1 when the flow's terminal is not listed; max turns that into the
            // first entry.
            picker->setCurrentIndex(std::max(0, picker->findData(m_flow->terminal())));
            // activated is emitted only on a user's choice, not by setCurrentIndex above, so
            // drawing the picker does not write back to the flow.
            connect(picker, &QComboBox::activated, this,
                    [flow = m_flow, picker](int index) { flow->setTerminal(picker->itemData(index).toString()); });
            row->addWidget(picker);
            row->addStretch(1);
            methods->addWidget(pickerRow);
        }
        methods->addWidget(
            button(
                store.text(QStringLiteral("Ouvrir dans le terminal"), QStringLiteral("Open in Terminal")),
                "openInTerminal", [flow = m_flow] { flow->openTerminal(); }, content),
            0, Qt::AlignLeft);
    }
    methods->addWidget(button(
                           store.text(QStringLiteral("Copier la commande"), QStringLiteral("Copy command")),
                           "otherCopyCommand", [flow = m_flow] { flow->copyCommand(); }, content),
                       0, Qt::AlignLeft);
    if (m_flow->offersChooseAnother())
        methods->addWidget(
            button(
                store.text(QStringLiteral("Choisir un autre service"), QStringLiteral("Choose another service")),
                "chooseAnother", [flow = m_flow] { flow->chooseAnother(); }, content),
            0, Qt::AlignLeft);
    Q_UNUSED(kind);
    auto* disclosure = new NativeDisclosure(
        store.text(QStringLiteral("Autres méthodes"), QStringLiteral("Other methods")), content, m_content);
    disclosure->setObjectName(QStringLiteral("otherMethods"));
    disclosure->setTitleLook(Brand::body(detail), true);
    // Unlike the command and link disclosures, this one's expansion is kept by the flow, so it
    // does not reset when the phase word changes.
    disclosure->setExpanded(m_flow->methodsExpanded());
    connect(disclosure, &NativeDisclosure::expandedChanged, m_flow, &NativeLoginFlow::setMethodsExpanded);
    column->addWidget(disclosure);
}

} // namespace ombrix
