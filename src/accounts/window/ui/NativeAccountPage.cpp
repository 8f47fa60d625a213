/*
 * The account page widget. The constructor builds a fixed skeleton: a header with name, options
 * menu and caption, then a status line, a quota area, a primary button and the sessions. After
 * those come an optional resting view and a Details disclosure holding the usage view and the
 * facts. reload reads a fresh presentation into a page reading and a facts list. It updates the
 * simple widgets each time, but rebuilds the quota, sessions and facts areas only when their parts
 * differ from the kept reading. The primary button, the options menu and the fact widgets send
 * their actions to the store or to the root's ask and rename sheet. All of them work from
 * m_account, the copy taken at the last reload, and do nothing while it is empty.
 */
#include "accounts/window/ui/NativeAccountPage.h"

#include "accounts/service/AccountsStore.h"
#include "accounts/window/ui/NativeAccountsRoot.h"
#include "accounts/window/ui/NativeWindowLook.h"
#include "design/ui/LayoutEmptying.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeMeter.h"
#include "design/ui/NativePressStyle.h"
#include "design/ui/NativeProminentButton.h"
#include "design/ui/NativeRule.h"
#include "design/ui/NativeSection.h"
#include "design/ui/NativeSurface.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/NativeText.h"
#include "design/ui/PillButton.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QShortcut>
#include <QVBoxLayout>

namespace ombrix {

namespace {

namespace AccountLook = NativeWindowLook::Account;
using NativeWindowLook::body;
using NativeWindowLook::small;
using NativeWindowLook::textFont;
using Action = NativeAccountMenuReading::Action;
using FactKind = NativeAccountFacts::Item::Kind;

// Installs a margin-free vertical layout on host and returns it.
QVBoxLayout* accountStack(QWidget* host, int spacing) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(QWidget* host, int spacing) {
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Builds a text label with the given font and tone, passing lines to setMaxLines.
NativeText* label(const QString& text, const QFont& font, NativeTone tone, QWidget* parent, int lines = 0) {
    auto* shown = new NativeText(font, tone, parent);
    shown->setMaxLines(lines);
    shown->setShown(text);
    return shown;
}

// One quota window. The heading carries the name, then the percent and the used word when known,
// or unknownText otherwise. The meter appears only when the quota is known, tinted with the
// warning tone when full. The reset line, whose tooltip and accessible name both carry resetHelp,
// appears only when resetsAt is present.
QWidget* quotaBlock(const NativeAccountPageReading::Quota& quota, QWidget* parent) {
    auto* block = new QWidget(parent);
    QVBoxLayout* column = accountStack(block, AccountLook::quotaSpacing);
    auto* heading = new QWidget(block);
    QHBoxLayout* line = row(heading, -1);
    // Baseline alignment keeps the large percent figure and the smaller words on one text line.
    line->setAlignment(Qt::AlignBaseline);
    line->addWidget(label(quota.name, textFont(small, QFont::Medium), NativeTone::primary, heading, 1));
    line->addStretch(1);
    if (quota.known) {
        auto* percent =
            label(quota.percent, textFont(AccountLook::percentSize, QFont::DemiBold, AccountLook::percentTracking),
                  NativeTone::primary, heading, 1);
        percent->setFigures(true);
        line->addWidget(percent, 0, Qt::AlignBaseline);
        line->addWidget(label(quota.usedWord, textFont(small), NativeTone::secondary, heading, 1), 0,
                        Qt::AlignBaseline);
    } else {
        line->addWidget(label(quota.unknownText, textFont(body), NativeTone::secondary, heading, 1));
    }
    column->addWidget(heading);
    // No meter is drawn for an unknown quota, so there is no empty bar.
    if (quota.known) {
        auto* meter = new NativeMeter(quota.used, std::nullopt, AccountLook::meterHeight, quota.meterLabel, block);
        if (quota.full)
            meter->setTint(nativeColor(NativeTone::warning, block));
        column->addWidget(meter);
    }
    // The reset line is built only when a reset time is present.
    if (quota.resetsAt) {
        auto* reset = new QWidget(block);
        QHBoxLayout* resetLine = row(reset, -1);
        resetLine->addWidget(new NativeSymbol(
            {QStringLiteral("arrow.clockwise"), body, SymbolIcons::Weight::regular, NativeTone::secondary}, reset));
        resetLine->addWidget(label(*quota.resetsAt, textFont(body), NativeTone::secondary, reset, 1));
        resetLine->addStretch(1);
        reset->setToolTip(quota.resetHelp);
        reset->setAccessibleName(quota.resetHelp);
        column->addWidget(reset);
    }
    return block;
}

// A connection to the same account: its name and a chevron, pressed like the window's rows.
QAbstractButton* connectionButton(const QString& name, QWidget* parent) {
    // A button drawn entirely by its child widgets. The press effect gives the same feedback as
    // the window's other rows, and the name doubles as the accessible name.
    class Button : public QAbstractButton {
    public:
        Button(const QString& name, QWidget* parent) : QAbstractButton(parent) {
            QHBoxLayout* line = row(this, -1);
            line->addWidget(label(name, textFont(body), NativeTone::primary, this, 1));
            line->addStretch(1);
            line->addWidget(new NativeSymbol({QStringLiteral("chevron.right"), AccountLook::chevronSize,
                                              SymbolIcons::Weight::semibold, NativeTone::secondary},
                                             this));
            // The press effect gives the row the same pressed look as the window's other rows.
            setGraphicsEffect(new NativePressStyle(this));
            setCursor(Qt::PointingHandCursor);
            setAccessibleName(name);
        }

    protected:
        // QAbstractButton's paintEvent is pure virtual, so an empty override is needed. The size
        // comes from the layout because the base class has none of its own.
        void paintEvent(QPaintEvent*) override {}
        QSize sizeHint() const override { return layout()->sizeHint(); }
    };
    return new Button(name, parent);
}

} // namespace

NativeAccountPage::NativeAccountPage(NativeAccountsRoot& root, QString accountId, QWidget* parent)
    : NativePage(parent), m_root(root), m_id(std::move(accountId)) {
    QVBoxLayout* page = accountStack(this, AccountLook::spacing);

    auto* header = new QWidget(this);
    QVBoxLayout* headerColumn = accountStack(header, AccountLook::headerSpacing);
    auto* titleRow = new QWidget(header);
    QHBoxLayout* title = row(titleRow, AccountLook::headerSpacing);
    m_name = new NativeText(textFont(AccountLook::nameSize, QFont::Bold, AccountLook::nameTracking),
                            NativeTone::primary, titleRow);
    m_name->setMaxLines(2);
    m_menu = new NativeMenuButton({QStringLiteral("ellipsis.circle"), AccountLook::menuSize,
                                   SymbolIcons::Weight::regular, NativeTone::secondary, AccountLook::menuFrame},
                                  titleRow);
    // The menu is filled when it opens, so its entries follow the account as last reloaded rather
    // than as it was at construction.
    m_menu->setFill([this](QMenu& menu) { fillMenu(menu); });
    title->addWidget(m_name, 1);
    title->addWidget(m_menu, 0, Qt::AlignVCenter);
    m_caption = new NativeText(textFont(small), NativeTone::secondary, header);
    m_caption->setMaxLines(0);
    headerColumn->addWidget(titleRow);
    headerColumn->addWidget(m_caption);
    page->addWidget(header);

    m_status = new NativeText(textFont(body), NativeTone::secondary, this);
    m_status->setMaxLines(0);
    page->addWidget(m_status);

    m_quota = new QWidget(this);
    accountStack(m_quota, AccountLook::spacing);
    page->addWidget(m_quota);

    m_primaryHost = new QWidget(this);
    QVBoxLayout* primaryColumn = accountStack(m_primaryHost, AccountLook::primarySpacing);
    m_primary = new NativeProminentButton(QString(), m_primaryHost);
    m_primary->setFixedHeight(AccountLook::primaryHeight);
    m_primary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_primary, &QAbstractButton::clicked, this, &NativeAccountPage::runPrimary);
    primaryColumn->addWidget(m_primary);
    page->addWidget(m_primaryHost);
    // Ctrl+Return works anywhere in the window. It fires only when a click could, meaning the
    // primary host is visible and the button is enabled.
    auto* primaryKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    primaryKey->setContext(Qt::WindowShortcut);
    connect(primaryKey, &QShortcut::activated, this, [this] {
        if (m_primaryHost->isVisible() && m_primary->isEnabled())
            runPrimary();
    });

    m_sessions = new QWidget(this);
    accountStack(m_sessions, AccountLook::sessionsSpacing);
    page->addWidget(m_sessions);

    // The resting view is optional in two ways: the slot may be unset, or it may return null. When
    // present, it is reparented to this page.
    if (root.viewSlots().accountSessions) {
        if (QWidget* resting = root.viewSlots().accountSessions(root.store(), m_id)) {
            resting->setParent(this);
            page->addWidget(resting);
        }
    }

    auto* details = new QWidget(this);
    QVBoxLayout* detailsColumn = accountStack(details, 0);
    if (root.viewSlots().usageDetails) {
        // The usage view is kept so that each reload can hand it the account's usage by
        // transcript.
        m_usage = root.viewSlots().usageDetails(root.store(), true);
        if (m_usage) {
            m_usage->setParent(details);
            detailsColumn->addWidget(m_usage);
        }
    }
    detailsColumn->addSpacing(AccountLook::ruleGap);
    detailsColumn->addWidget(new NativeRule(details));
    detailsColumn->addSpacing(AccountLook::ruleGap + AccountLook::factsTop);
    m_factsHost = new QWidget(details);
    accountStack(m_factsHost, AccountLook::factsSpacing);
    detailsColumn->addWidget(m_factsHost);
    // The disclosure starts titled "Details", and each reload replaces the title with the
    // reading's detailsTitle.
    m_details = new NativeDisclosure(QStringLiteral("Details"), details, this);
    m_details->setTitleLook(textFont(body), true);
    page->addWidget(m_details);
}

NativeAccountPage::~NativeAccountPage() = default;

void NativeAccountPage::reload() {
    AccountsStore& store = m_root.store();
    const AccountsPresentation presentation = store.presentation();
    m_account = presentation.account(m_id);
    // When the account is gone, nothing is updated. m_account stays empty, so every handler and
    // the menu return at once.
    if (!m_account)
        return; // the window shows that the account is gone
    const double now = m_root.now();
    const bool busy = store.busy();
    // The reading and the facts come from the same presentation, state and `now`, so they agree.
    NativeAccountPageReading reading = NativeAccountPageReading::of(presentation, store.state(), *m_account, now);
    NativeAccountFacts facts = NativeAccountFacts::of(presentation, store.state(), *m_account, now);

    m_name->setShown(reading.name);
    m_caption->setVisible(reading.caption.has_value());
    m_caption->setShown(reading.caption.value_or(QString()));
    m_menu->setEnabled(!busy);
    m_menu->setToolTip(store.text(QStringLiteral("Options du compte"), QStringLiteral("Account options")));

    m_status->setVisible(reading.statusShown);
    m_status->setShown(reading.status);
    m_status->setTone(reading.statusWarning ? NativeTone::warning : NativeTone::secondary);
    m_status->setTip(reading.statusHelp);

    // The first reload always rebuilds. After that, only the compared fields trigger a rebuild:
    // quotaShown, counters and noQuota for the quota area; sessions and sessionsDetail for the
    // sessions area; and the fact items for the facts area.
    const bool quotaChanged = !m_built || reading.quotaShown != m_reading.quotaShown ||
                              reading.counters != m_reading.counters || reading.noQuota != m_reading.noQuota;
    const bool sessionsChanged =
        !m_built || reading.sessions != m_reading.sessions || reading.sessionsDetail != m_reading.sessionsDetail;
    const bool factsChanged = !m_built || !(facts.items == m_facts.items);
    // The new reading and facts are stored before the rebuilds, because the rebuild methods read
    // m_reading and m_facts.
    m_reading = std::move(reading);
    m_facts = std::move(facts);
    m_built = true;
    if (quotaChanged)
        rebuildQuota();
    if (sessionsChanged)
        rebuildSessions();
    // The resume menus follow the busy flag without a rebuild.
    for (auto* button : m_sessions->findChildren<NativeMenuButton*>())
        button->setEnabled(!busy);
    if (factsChanged)
        rebuildFacts();

    // The primary host is hidden when the reading offers no primary action. While the store is
    // busy, the button is disabled rather than hidden.
    m_primaryHost->setVisible(m_reading.primary != NativeAccountPageReading::Primary::none);
    m_primary->setText(m_reading.primaryTitle);
    m_primary->setToolTip(m_reading.primaryHelp);
    m_primary->setEnabled(!busy);

    m_details->setTitle(m_reading.detailsTitle);
    if (m_usage)
        m_usage->setUsage(m_account->usageByTranscript);
}

void NativeAccountPage::runPrimary() {
    // Busy is checked against the store now, not against the button state from the last reload.
    if (!m_account || m_root.store().busy())
        return;
    AccountsStore& store = m_root.store();
    switch (m_reading.primary) {
    case NativeAccountPageReading::Primary::signIn:
        store.startLogin(*m_account);
        break;
    case NativeAccountPageReading::Primary::use:
        store.verb(QStringLiteral("use"), *m_account);
        break;
    case NativeAccountPageReading::Primary::none:
        break;
    }
}

void NativeAccountPage::fillMenu(QMenu& menu) {
    if (!m_account)
        return;
    // The entries are read from a fresh presentation each time the menu opens.
    const NativeAccountMenuReading reading = NativeAccountMenuReading::of(m_root.store().presentation(), *m_account);
    for (const auto& entry : reading.entries) {
        // A separator is placed before Forget, wherever that entry falls in the list.
        if (entry.action == Action::forget)
            menu.addSeparator();
        menu.addAction(entry.title, this, [this, action = entry.action] { act(action); });
    }
}

void NativeAccountPage::act(Action action) {
    if (!m_account)
        return;
    AccountsStore& store = m_root.store();
    const AccountView& account = *m_account;
    switch (action) {
    // A refresh with a positive readCost asks first with a Read confirmation. Otherwise, such as a
    // readCost of 0 or none, it reads at once.
    case Action::refresh:
        if (account.readCost && *account.readCost > 0)
            m_root.ask(NativeConfirmCase::Read{account});
        else
            store.verb(QStringLiteral("read"), account);
        break;
    case Action::copyCommand:
        store.copyCommand(account);
        break;
    case Action::rename:
        // Rename opens the sheet for this account, while Reset and Forget always go through a
        // confirmation.
        m_root.setRenaming(NativeRename{account});
        break;
    case Action::signIn:
        store.startLogin(account);
        break;
    case Action::resetCredit:
        m_root.ask(NativeConfirmCase::Reset{account});
        break;
    case Action::forget:
        m_root.ask(NativeConfirmCase::Forget{account});
        break;
    }
}

void NativeAccountPage::rebuildQuota() {
    // The old widgets are cleared first, so a hidden area never holds stale rows.
    emptyLayout(*m_quota->layout());
    m_quota->setVisible(m_reading.quotaShown);
    if (!m_reading.quotaShown)
        return;
    // A shown area with no counters holds only the noQuota text.
    if (m_reading.counters.isEmpty()) {
        NativeText* empty = NativeAccountsRoot::makeEmpty(m_quota);
        empty->setShown(m_reading.noQuota);
        m_quota->layout()->addWidget(empty);
        return;
    }
    // Each counter becomes one surface: an optional heading, then one block per window in order.
    for (const auto& counter : m_reading.counters) {
        auto* content = new QWidget;
        QVBoxLayout* column = accountStack(content, AccountLook::cardSpacing);
        if (counter.heading)
            column->addWidget(label(*counter.heading, textFont(small, QFont::DemiBold), NativeTone::primary, content));
        for (const auto& window : counter.windows)
            column->addWidget(quotaBlock(window, content));
        m_quota->layout()->addWidget(new NativeSurface(content, m_quota));
    }
}

void NativeAccountPage::rebuildSessions() {
    emptyLayout(*m_sessions->layout());
    m_sessions->setVisible(!m_reading.sessions.isEmpty());
    if (m_reading.sessions.isEmpty())
        return;
    // Sections are built only for a non-empty list. The section header carries the title and the
    // detail.
    m_sessions->layout()->addWidget(new NativeSection(m_reading.sessionsTitle, m_reading.sessionsDetail, m_sessions));
    const auto& makeRequest = m_root.viewSlots().resumeRequest;
    for (const auto& session : m_reading.sessions) {
        auto* line = new QWidget(m_sessions);
        QHBoxLayout* items = row(line, AccountLook::sessionSpacing);
        // Priority sessions lead with a shield symbol.
        if (session.priority)
            items->addWidget(new NativeSymbol({QStringLiteral("shield.fill"), AccountLook::shieldSize,
                                               SymbolIcons::Weight::regular, NativeTone::secondary},
                                              line));
        items->addWidget(label(session.title, textFont(small, QFont::Medium), NativeTone::primary, line, 1));
        items->addStretch(1);
        NativeText* running = label(session.running, textFont(small), NativeTone::secondary, line, 1);
        running->setTip(session.ownerHelp);
        items->addWidget(running);
        // The resume menu appears only for resumable sessions, and only when the resumeRequest
        // slot exists.
        if (session.resumable && makeRequest) {
            auto* menu = new NativeMenuButton({QStringLiteral("ellipsis"), small, SymbolIcons::Weight::regular,
                                               NativeTone::secondary, AccountLook::resumeFrame},
                                              line);
            menu->setEnabled(!m_root.store().busy());
            // Named by its one entry, for the conversation of its line.
            menu->setAccessibleName(m_reading.resumeTitle);
            menu->setAccessibleDescription(session.title);
            // The session is copied into the menu and its action, so a press resumes the session
            // as it was when the row was built.
            menu->setFill([this, session, title = m_reading.resumeTitle](QMenu& shown) {
                shown.addAction(title, this, [this, session] {
                    // Both the account and the slot are checked again at press time, after the row
                    // was built.
                    if (!m_account || !m_root.viewSlots().resumeRequest)
                        return;
                    m_root.store().setResume(
                        m_root.viewSlots().resumeRequest(m_account->kind, session.sid, session.title));
                });
            });
            items->addWidget(menu);
        }
        m_sessions->layout()->addWidget(line);
    }
}

void NativeAccountPage::rebuildFacts() {
    emptyLayout(*m_factsHost->layout());
    const QFont font = textFont(body);
    for (const auto& item : m_facts.items) {
        // Status and heading items are bold secondary labels, and failure items use the warning
        // tone. Fact and folder items put a label over selectable wrapped text. Connection and
        // primary items open the account route for item.id.
        QWidget* shown = nullptr;
        switch (item.kind) {
        case FactKind::status:
            shown = label(item.label, textFont(body, QFont::DemiBold), NativeTone::secondary, m_factsHost);
            break;
        case FactKind::fact:
        case FactKind::folder: {
            auto* fact = new QWidget(m_factsHost);
            QVBoxLayout* column = accountStack(fact, AccountLook::factSpacing);
            column->addWidget(label(item.label, textFont(body, QFont::Medium), NativeTone::primary, fact));
            NativeText* value = label(item.value, font, NativeTone::secondary, fact);
            value->setWordWrap(true);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(value);
            shown = fact;
            // A folder fact is wrapped with a left-aligned pill that copies item.copy.
            if (item.kind == FactKind::folder) {
                auto* folder = new QWidget(m_factsHost);
                QVBoxLayout* folderColumn = accountStack(folder, AccountLook::folderSpacing);
                // The fact moves into the folder column, so only the wrapper goes into the facts
                // layout.
                fact->setParent(folder);
                folderColumn->addWidget(fact);
                auto* copy = new PillButton(
                    item.button, false, [this, path = item.copy] { m_root.store().copy(path); }, folder);
                folderColumn->addWidget(copy, 0, Qt::AlignLeft);
                shown = folder;
            }
            break;
        }
        case FactKind::rule:
            shown = new NativeRule(m_factsHost);
            break;
        case FactKind::heading:
            shown = label(item.label, textFont(body, QFont::DemiBold), NativeTone::secondary, m_factsHost);
            break;
        case FactKind::connection: {
            // A connection is a full-width chevron row that pushes the linked account's page.
            QAbstractButton* button = connectionButton(item.label, m_factsHost);
            connect(button, &QAbstractButton::clicked, this,
                    [this, id = item.id] { m_root.store().push(AccountsRoute::account(id)); });
            shown = button;
            break;
        }
        case FactKind::primary:
            // A primary item is a pill pushing that account's page.
            shown = new PillButton(
                item.label, false, [this, id = item.id] { m_root.store().push(AccountsRoute::account(id)); },
                m_factsHost);
            break;
        case FactKind::failure:
            shown = label(item.label, font, NativeTone::warning, m_factsHost);
            break;
        case FactKind::notice:
            shown = label(item.label, font, NativeTone::secondary, m_factsHost);
            break;
        }
        // Only primary pills are aligned left in the facts column; every other item keeps the
        // column's default alignment.
        const bool button = item.kind == FactKind::primary;
        m_factsHost->layout()->addWidget(shown);
        if (button)
            m_factsHost->layout()->setAlignment(shown, Qt::AlignLeft);
    }
}

} // namespace ombrix
