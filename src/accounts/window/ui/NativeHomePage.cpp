/*
 * Shows one card per agent kind from the store, or, when there are no kinds, an empty-state text
 * with an add-account button. Cards are kept by a NativeRowList keyed by kind: the first hook
 * creates a card whose click pushes that kind's agent route, the second refills a card's reading,
 * and the third creates a NativeRule widget for the list. reload reads the kinds, switches the
 * empty state, refreshes both texts in the store's language and syncs the cards.
 */
#include "accounts/window/ui/NativeHomePage.h"

#include "accounts/service/AccountsStore.h"
#include "accounts/window/ui/NativeAccountsRoot.h"
#include "accounts/window/ui/NativeAgentCard.h"
#include "accounts/window/ui/NativeWindowLook.h"
#include "design/ui/NativeRule.h"
#include "design/ui/NativeText.h"
#include "design/ui/PillButton.h"

#include <QVBoxLayout>

namespace ombrix {

NativeHomePage::NativeHomePage(NativeAccountsRoot& root, QWidget* parent) : NativePage(parent), m_root(root) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(NativeWindowLook::Home::spacing);
    m_empty = NativeAccountsRoot::makeEmpty(this);
    m_add = new PillButton(
        QString(), true, [this] { m_root.store().addAccount(); }, this);
    column->addWidget(m_empty);
    column->addWidget(m_add, 0, Qt::AlignLeading);
    auto* cards = new QWidget(this);
    auto* cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(NativeWindowLook::Home::spacing);
    column->addWidget(cards);
    m_cards = std::make_unique<NativeRowList<NativeAgentCard>>(
        cards, cardColumn,
        NativeRowList<NativeAgentCard>::Hooks{
            [this](const QString& kind, QWidget* parent) {
                auto* card = new NativeAgentCard(parent);
                // The kind is captured when the card is created; the list keys cards by kind, so a
                // card's click stays tied to it.
                connect(card, &QAbstractButton::clicked, this,
                        [this, kind] { m_root.store().push(AccountsRoute::agent(kind)); });
                return card;
            },
            [this](NativeAgentCard& card, const QString& kind, qsizetype) {
                const AccountsStore& store = m_root.store();
                // Each fill reads the current state, presentation and m_root.now(), so a reload
                // also refreshes time-dependent text.
                card.setReading(NativeAgentCardReading::of(store.state(), store.presentation(), kind, m_root.now()));
            },
            [](QWidget* parent) { return new NativeRule(parent); },
            {}});
}

NativeHomePage::~NativeHomePage() = default;

void NativeHomePage::reload() {
    AccountsStore& store = m_root.store();
    const QList<QString> kinds = store.kinds();
    // The empty text and the add button appear only together, when the store lists no kinds.
    m_empty->setVisible(kinds.isEmpty());
    m_add->setVisible(kinds.isEmpty());
    m_empty->setShown(store.text(QStringLiteral("Ajoutez un compte pour retrouver votre marge ici."),
                                 QStringLiteral("Add an account to see your headroom here.")));
    const QString add = store.text(QStringLiteral("Ajouter un compte"), QStringLiteral("Add account"));
    // The text is set only when it changes, and updateGeometry then lets the layout resize the
    // pill to the new label, for instance after a switch between the French and English texts.
    if (m_add->text() != add) {
        m_add->setText(add);
        m_add->updateGeometry();
    }
    // Synced even with an empty list, which leaves no cards alongside the empty state.
    m_cards->sync(kinds);
}

} // namespace ombrix
