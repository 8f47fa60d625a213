#include "accounts/window/ui/NativeAgentPage.h"

#include "accounts/service/AccountsStore.h"
#include "accounts/window/NativeBalance.h"
#include "accounts/window/ui/NativeAccountRow.h"
#include "accounts/window/ui/NativeAccountsRoot.h"
#include "accounts/window/ui/NativeAdviceCard.h"
#include "accounts/window/ui/NativeDemandRow.h"
#include "accounts/window/ui/NativeListColumn.h"
#include "accounts/window/ui/NativeWindowLook.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeRule.h"
#include "design/ui/NativeSection.h"
#include "design/ui/NativeText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSet>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace ombrix {

namespace {

namespace AgentLook = NativeWindowLook::Agent;

// How many rows one scroll step may build beyond those it shows.
constexpr qsizetype kRowsAheadPerStep = 4;
using NativeWindowLook::textFont;
using Item = NativeSessionReading::Item;

// The accounts' card: a faint rounded fill behind the rows.
class AccountsCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const bool dark = KitEnvironment::scheme(this) == ColorScheme::dark;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), AgentLook::cardRadius, AgentLook::cardRadius);
        painter.fillPath(shape, dark ? QColor::fromRgbF(1, 1, 1, float(AgentLook::cardDark))
                                     : QColor::fromRgbF(0, 0, 0, float(AgentLook::cardLight)));
    }
};

// A rule indented from the card's leading edge.
QWidget* indentedRule(QWidget* parent) {
    auto* holder = new QWidget(parent);
    // Only as tall as the rule: a column sums the tallest each of its items may grow to, and with a few hundred
    // rows of unbounded ones that sum runs past what it can count, which squeezes every row to its least height.
    holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(AgentLook::ruleIndent, 0, 0, 0);
    row->addWidget(new NativeRule(holder));
    return holder;
}

QVBoxLayout* stack(QWidget* host, int spacing) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The control Tab (or Shift+Tab) reaches from `from`, as the window's chain stands now; none when there is no other.
QWidget* nextStop(QWidget* from, bool next) {
    const QWidget* window = from->window();
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() && w->isVisibleTo(window))
            return w;
    }
    return nullptr;
}

} // namespace

NativeAgentPage::NativeAgentPage(NativeAccountsRoot& root, QString kind, QWidget* parent)
    : NativePage(parent), m_root(root), m_kind(std::move(kind)) {
    QVBoxLayout* page = stack(this, AgentLook::spacing);

    // Balance header.
    auto* header = new QWidget(this);
    QVBoxLayout* headerColumn = stack(header, AgentLook::headerSpacing);
    m_headline = new NativeText(textFont(AgentLook::headlineSize, QFont::DemiBold, AgentLook::headlineTracking),
                                NativeTone::primary, header);
    m_headline->setMaxLines(2);
    m_caption = new NativeText(textFont(NativeWindowLook::body), NativeTone::secondary, header);
    m_caption->setMaxLines(0);
    headerColumn->addWidget(m_headline);
    headerColumn->addWidget(m_caption);
    page->addWidget(header);

    // Sessions.
    auto* sessions = new QWidget(this);
    QVBoxLayout* sessionsColumn = stack(sessions, AgentLook::sessionsSpacing);
    m_sessionsHeader = new NativeSection(QStringLiteral("Sessions"), QStringLiteral("-"), sessions);
    m_noSessions = NativeAccountsRoot::makeEmpty(sessions);
    auto* sessionRows = new QWidget(sessions);
    sessionsColumn->addWidget(m_sessionsHeader);
    sessionsColumn->addWidget(m_noSessions);
    sessionsColumn->addWidget(sessionRows);
    m_sessions = std::make_unique<NativeRowList<NativeDemandRow>>(
        sessionRows, stack(sessionRows, AgentLook::sessionsSpacing),
        NativeRowList<NativeDemandRow>::Hooks{
            [this](const QString&, QWidget* parent) {
                auto* row = new NativeDemandRow(
                    [this](const Item& item, const AccountDemandSessionView& session) {
                        AccountsStore& store = m_root.store();
                        switch (item.action) {
                        case Item::Action::moveTo:
                            store.move(session, m_kind, item.target);
                            break;
                        case Item::Action::interrupt:
                            store.control(session, m_kind, QStringLiteral("interrupt"));
                            break;
                        case Item::Action::stop:
                            m_root.ask(NativeConfirmCase::Stop{session, m_kind});
                            break;
                        case Item::Action::setPriority:
                            store.setPriority(session.cwd);
                            break;
                        case Item::Action::clearPriority:
                            store.setPriority(std::nullopt);
                            break;
                        case Item::Action::divider:
                            break;
                        }
                    },
                    parent);
                // A row kept for its open menu goes once the menu has closed.
                connect(row, &NativeDemandRow::menuClosed, this, &NativeAgentPage::reload, Qt::QueuedConnection);
                return row;
            },
            [](NativeDemandRow&, const QString&, qsizetype) {}, [](QWidget* parent) { return new NativeRule(parent); },
            [](const NativeDemandRow& row) { return row.menuOpen(); }});
    page->addWidget(sessions);

    // Suggested move.
    m_adviceSlot = new QWidget(this);
    stack(m_adviceSlot, 0);
    page->addWidget(m_adviceSlot);

    // Accounts.
    auto* accounts = new QWidget(this);
    QVBoxLayout* accountsColumn = stack(accounts, AgentLook::accountsSpacing);
    m_accountsHeader = new NativeSection(QStringLiteral("-"), QStringLiteral("-"), accounts);
    auto* card = new AccountsCard(accounts);
    accountsColumn->addWidget(m_accountsHeader);
    accountsColumn->addWidget(card);
    QVBoxLayout* cardColumn = stack(card, 0);
    m_accountRows = new NativeListColumn(
        [this](qsizetype index, QAccessible::Text kind) {
            if (index < 0 || index >= m_accountList.size())
                return QString();
            const AccountsStore& store = m_root.store();
            const NativeAccountReading reading = NativeAccountReading::of(
                store.presentation(), m_accountList[index], m_root.now(), store.recentAccountID());
            return kind == QAccessible::Name ? reading.name : kind == QAccessible::Description ? reading.help : QString();
        },
        [this](qsizetype index) -> QWidget* { return m_accounts->at(index); }, card);
    cardColumn->addWidget(m_accountRows);
    // The rows to come stand at the end of the rows' own column, so that the column keeps its height as they are
    // built: a row built then paints alone, not the whole column resized around it.
    QVBoxLayout* rowsColumn = stack(m_accountRows, 0);
    m_accountsTail = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    rowsColumn->addItem(m_accountsTail);
    m_accounts = std::make_unique<NativeRowList<NativeAccountRow>>(
        m_accountRows, rowsColumn,
        NativeRowList<NativeAccountRow>::Hooks{[this](const QString& id, QWidget* parent) {
                                                   auto* row = new NativeAccountRow(parent);
                                                   connect(row, &QAbstractButton::clicked, this, [this, id] {
                                                       m_root.store().push(AccountsRoute::account(id));
                                                   });
                                                   return row;
                                               },
                                               {},
                                               indentedRule,
                                               {}});
    page->addWidget(accounts);

    if (QScrollArea* scroll = root.scrollArea()) {
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &NativeAgentPage::scrolled);
        scroll->viewport()->installEventFilter(this);
    }

    if (root.viewSlots().usageDetails) {
        m_usage = root.viewSlots().usageDetails(root.store(), false);
        if (m_usage) {
            m_usage->setParent(this);
            page->addWidget(m_usage);
        }
    }
}

NativeAgentPage::~NativeAgentPage() {
    // The list's widgets outlive the page's own fields by a moment; nothing may ask them for rows meanwhile.
    m_accountRows->detach();
}

void NativeAgentPage::reload() {
    AccountsStore& store = m_root.store();
    const AccountsPresentation presentation = store.presentation();
    const std::optional<AccountsPageState>& state = store.state();
    const double now = m_root.now();
    const NativeBalance balance(state, presentation, now);

    m_headline->setShown(balance.shortBalance(m_kind));
    m_headline->setTip(balance.balanceDetail(m_kind));
    const auto offer = balance.offer(m_kind);
    m_caption->setVisible(offer.has_value());
    if (offer) {
        m_caption->setShown(balance.balanceCaption(m_kind, *offer));
        m_caption->setTip(balance.coverage(*offer));
    }

    m_sessionsHeader->detailLabel()->setText(
        store.text(QStringLiteral("Activité · 15 min"), QStringLiteral("Activity · 15 min")));
    const QList<AccountDemandSessionView> demand = store.demand(m_kind);
    m_noSessions->setVisible(demand.isEmpty());
    m_noSessions->setShown(
        store.text(QStringLiteral("Aucune session observée."), QStringLiteral("No sessions observed.")));
    QList<QString> keys;
    for (const AccountDemandSessionView& session : demand)
        if (!keys.contains(session.key)) // the list is keyed by `key`; a repeated key keeps its first session
            keys << session.key;
    m_sessions->sync(keys);
    const std::optional<QString> priority = state ? state->priorityProject : std::nullopt;
    for (const QString& key : keys) {
        const AccountDemandSessionView* session = AccountDemandSessionView::find(demand, key);
        m_sessions->row(key)->setSession(*session, NativeSessionReading::of(presentation, *session, priority),
                                         store.busy());
    }

    reloadAdvice();

    m_accountsHeader->titleLabel()->setText(store.text(QStringLiteral("Comptes"), QStringLiteral("Accounts")));
    m_accountsHeader->detailLabel()->setText(store.text(QStringLiteral("Quota utilisé"), QStringLiteral("Quota used")));
    reloadAccounts();

    if (m_usage) {
        const AccountUsageByTranscriptView* usage = state ? state->view.usageFor(m_kind) : nullptr;
        m_usage->setUsage(usage ? std::optional(*usage) : std::nullopt);
    }
}

void NativeAgentPage::reloadAccounts() {
    AccountsStore& store = m_root.store();
    QList<AccountView> accounts = store.rows(m_kind);
    // The list is keyed by `id`; a repeated id keeps its first account. Looked up by hash: a kind may list hundreds.
    m_accountList.clear();
    m_accountIds.clear();
    m_accountList.reserve(accounts.size());
    m_accountIds.reserve(accounts.size());
    QSet<QString> seen;
    seen.reserve(accounts.size());
    for (AccountView& account : accounts)
        if (!seen.contains(account.id)) {
            seen.insert(account.id);
            m_accountIds << account.id;
            m_accountList << std::move(account);
        }
    m_accountCount = m_accountIds.size();
    const QScrollArea* scroll = m_root.scrollArea();
    m_wantedAccounts = std::max(m_wantedAccounts, reachedAccounts(scroll ? scroll->verticalScrollBar()->value() : 0));
    const qsizetype built = std::min(m_accountCount, m_wantedAccounts);
    m_accounts->sync(m_accountIds.mid(0, built));
    const AccountsPresentation presentation = store.presentation();
    const double now = m_root.now();
    const std::optional<QString> recent = store.recentAccountID();
    for (qsizetype i = 0; i < built; ++i)
        m_accounts->at(i)->setReading(NativeAccountReading::of(presentation, m_accountList[i], now, recent));
    sizeTail(built);
    m_accountRows->setCount(m_accountCount);
}

void NativeAgentPage::extendAccounts(qsizetype wanted) {
    m_wantedAccounts = std::max(m_wantedAccounts, wanted);
    const qsizetype from = m_accounts->size();
    const qsizetype built = std::min(m_accountCount, m_wantedAccounts);
    if (built <= from)
        return;
    // The rows to come give up the room of the new ones first, so that the column never changes height: only the
    // new rows are placed and painted.
    sizeTail(built);
    m_accounts->sync(m_accountIds.mid(0, built));
    const AccountsStore& store = m_root.store();
    const AccountsPresentation presentation = store.presentation();
    const double now = m_root.now();
    const std::optional<QString> recent = store.recentAccountID();
    for (qsizetype i = from; i < built; ++i)
        m_accounts->at(i)->setReading(NativeAccountReading::of(presentation, m_accountList[i], now, recent));
    sizeTail(built);
    m_accountRows->dropPending();
}

void NativeAgentPage::sizeTail(qsizetype built) {
    // The rows not built yet are as tall as the built ones: a rule and a row each.
    const qsizetype missing = m_accountCount - built;
    const QLayout* rows = m_accountRows->layout();
    int height = 0;
    if (missing > 0 && m_accounts->size() >= 2) // a row and the rule after it
        height = int(missing) * (rows->itemAt(0)->sizeHint().height() + rows->itemAt(1)->sizeHint().height());
    if (m_accountsTail->sizeHint().height() == height)
        return;
    m_accountsTail->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_accountRows->layout()->invalidate();
}

int NativeAgentPage::visibleHeight() const {
    // The window is shown no taller than its limit, unless it is drawn off screen at a height of its own.
    const QScrollArea* scroll = m_root.scrollArea();
    return std::max(m_root.tallest(), scroll ? scroll->viewport()->height() : 0);
}

qsizetype NativeAgentPage::reachedAccounts(int offset) const {
    // Counted from the top of the column, which lies above the card, so never fewer rows than can be seen: a row is
    // at least its least height tall.
    return (std::max(offset, 0) + visibleHeight()) / NativeWindowLook::Row::minimumHeight + 2;
}

void NativeAgentPage::scrolled(int offset) {
    const qsizetype built = m_accounts->size();
    if (built >= m_accountCount)
        return;
    // What shows now must be there; beyond it the rows are kept a screenful ahead a few at a step, so that no step
    // of the wheel builds a screenful at once.
    const qsizetype wanted = std::max(reachedAccounts(offset),
                                      std::min(reachedAccounts(offset + visibleHeight()), built + kRowsAheadPerStep));
    if (wanted <= built)
        return;
    extendAccounts(wanted);
    layOutNow();
}

void NativeAgentPage::layOutNow() {
    // Placed before the scrolled column is painted (or a row is scrolled to), not an event later: from the rows up
    // to the column, as the card keeps its height while its rows take the place of the rows to come.
    for (QWidget* w = m_accountRows; w; w = w->parentWidget()) {
        if (QLayout* layout = w->layout())
            layout->activate();
        if (w == m_root.column())
            break;
    }
}

void NativeAgentPage::prepareFocusStep(QWidget* from, bool next) {
    if (!from || m_accounts->size() >= m_accountCount)
        return;
    const QWidget* to = nextStop(from, next);
    const bool fromList = m_accountRows->isAncestorOf(from);
    const bool toList = to && m_accountRows->isAncestorOf(to);
    if (next && fromList && !toList) {
        // Tab leaves the last row built: a screenful more, so that it goes on to the next account.
        extendAccounts(m_accounts->size() + visibleHeight() / NativeWindowLook::Row::minimumHeight + 1);
    } else if (!next && !fromList && toList) {
        // Shift+Tab comes into the list from below: it lands on the last account.
        extendAccounts(m_accountCount);
    } else {
        return;
    }
    layOutNow();
}

bool NativeAgentPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize)
        if (const QScrollArea* scroll = m_root.scrollArea(); scroll && watched == scroll->viewport())
            scrolled(scroll->verticalScrollBar()->value());
    return NativePage::eventFilter(watched, event);
}

void NativeAgentPage::reloadAdvice() {
    AccountsStore& store = m_root.store();
    const std::optional<AccountsGesture> gesture = store.gesture(m_kind);
    // The card, with its disclosure, stays while a gesture is suggested, and goes when none is.
    if (!gesture) {
        if (m_advice) {
            m_advice->hide();
            m_advice->deleteLater();
            m_advice = nullptr;
        }
        m_adviceSlot->setVisible(false);
        return;
    }
    if (!m_advice) {
        m_advice = new NativeAdviceCard([this](const AccountsGesture& shown) { m_root.store().act(shown, m_kind); },
                                        m_adviceSlot);
        m_adviceSlot->layout()->addWidget(m_advice);
    }
    m_adviceSlot->setVisible(true);
    m_advice->setGesture(*gesture, NativeAdviceReading::of(store.presentation(), *gesture, m_root.now()), store.busy());
}

} // namespace ombrix
