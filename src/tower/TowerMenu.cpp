/*
 * Builds the status item's menu as a flat list of items from the accounts store and the tower,
 * waiting, agents and service frames, and carries out what its entries ask. A build either
 * measures, setting the minimum width for a menu about to open or already open, or does not
 * (`buildUnseen`). Either way it records the inputs it was made of, so `followUnseen` can skip a
 * rebuild that would change nothing. Row items hold shared row views that refresh in place and
 * signal `rowChanged`. Actions chosen inside an open menu are queued by `afterClose`, the menu is
 * dismissed, and `closed` runs them shortly after. Store work runs as tasks that hold the store
 * and the menu weakly.
 */
#include "tower/TowerMenu.h"

#include "design/MenuRowLayout.h"
#include "design/NativeFormat.h"
#include "foundation/LocalZone.h"
#include "platform/Bundle.h"
#include "watch/AgentsWords.h"
#include "watch/HostApp.h"
#include "watch/WaitingWords.h"

#include <QDateTime>
#include <QDesktopServices>

#include <algorithm>
#include <limits>

namespace ombrix {

namespace {

using namespace std::chrono_literals;

// Between the menu's close and the actions chosen inside it.
constexpr auto kAfterMenu = 100ms;

// Returns false when no host application is found for the process, and `open` then reports that
// the terminal cannot be found.
bool findAndBringForward(qint32 pid) {
    const std::optional<HostApp> host = HostApp::of(pid);
    if (!host)
        return false;
    HostApp::activate(*host);
    HostTab::focus(pid, *host);
    return true;
}

// Each runs with the values it was given, so it may outlive the build that made it.
QCoro::Task<> runAfterMenu(std::shared_ptr<AccountsClock> clock, QList<std::function<void()>> actions) {
    // `closed` has already moved the actions out of the menu's queue, so a menu opened again
    // meanwhile starts a fresh queue.
    auto wait = clock->sleep(kAfterMenu, {});
    co_await std::move(wait); // cut short or not, the actions run
    for (const auto& action : actions)
        action();
}

// The caller passes in the state seen before the load. A rebuild follows only when the load
// changed that state and the menu still exists and is still shown; a closed menu waits for its
// next opening.
QCoro::Task<> reloadWhileOpen(QPointer<TowerMenu> menu, QPointer<AccountsStore> store,
                              std::optional<AccountsPageState> before, std::function<void()> rebuild) {
    if (!store)
        co_return;
    auto load = store->load();
    co_await std::move(load);
    if (!menu || !store || !menu->shown())
        co_return;
    if (store->state() != before)
        rebuild();
}

QCoro::Task<> loadPage(QPointer<AccountsStore> store) {
    if (!store)
        co_return;
    auto load = store->load();
    co_await std::move(load);
}

// Tells the store's notice when it is not the one noted before the work began.
void tellNew(const QPointer<AccountsStore>& store, const std::optional<QUuid>& noted,
             const std::function<void(const AccountsNotice&)>& told) {
    // Nothing is told without a store or a notice. A notice whose id equals the one noted before
    // the work began is the old one still standing, not news.
    if (!store || !store->notice())
        return;
    if (noted && store->notice()->id == *noted)
        return;
    told(*store->notice());
}

QCoro::Task<> actOn(QPointer<AccountsStore> store, AccountsGesture gesture, QString kind, std::optional<QUuid> noted,
                    std::function<void(const AccountsNotice&)> told) {
    if (!store)
        co_return;
    // The caller notes the notice id before this call, so only a notice raised by the act itself
    // reaches `told`.
    auto act = store->act(std::move(gesture), std::move(kind));
    co_await std::move(act);
    tellNew(store, noted, told);
}

QCoro::Task<> openTarget(QPointer<AccountsStore> store, AccountsOpenSessionInput input, std::optional<QUuid> noted,
                         std::function<void(const AccountsNotice&)> told) {
    if (!store)
        co_return;
    // A failed reply becomes a failure outcome for the store to handle; a successful one becomes
    // an empty outcome.
    AccountsAction request = [input](std::shared_ptr<AccountsAPI> api) -> QCoro::Task<AccountsActionOutcome> {
        auto reply = co_await api->openSession(input);
        if (!reply)
            co_return AccountsActionOutcome::failureOf(reply);
        co_return AccountsActionOutcome();
    };
    auto perform = store->perform(std::move(request));
    co_await std::move(perform);
    tellNew(store, noted, told);
}

// The row reloads from its source only after the change completes, so its check mark settles on
// what the state now says. A row that is already gone is skipped.
QCoro::Task<> flip(std::function<QCoro::Task<>(bool)> set, bool value, std::weak_ptr<TowerMenuRow> row) {
    auto change = set(value);
    co_await std::move(change);
    if (const auto shown = row.lock())
        shown->reload();
}

QCoro::Task<> setSounds(QPointer<AccountsStore> store, bool on) {
    if (!store)
        co_return;
    auto set = store->setSounds(on);
    co_await std::move(set);
}

QCoro::Task<> setNotify(QPointer<AccountsStore> store, bool on) {
    if (!store)
        co_return;
    auto set = store->setNotify(on);
    co_await std::move(set);
}

// One kind after the other, each once the previous one has finished.
QCoro::Task<> setRotation(QPointer<AccountsStore> store, QList<QString> kinds, bool on) {
    // The store is checked before each kind, so a store destroyed midway leaves the remaining
    // kinds unset.
    for (const QString& kind : kinds) {
        if (!store)
            co_return;
        auto set = store->setRotation(kind, on);
        co_await std::move(set);
    }
}

// The setter runs at once; wrapping it as a task lets it fit `option`, which expects one.
QCoro::Task<> setAutoUpdates(std::function<void(bool)> set, bool on) {
    set(on);
    co_return;
}

// A kind's row: the tower frame's words for it when the frame reports it, else the provider's name alone.
MenuRowContent kindRow(const QString& kind, const std::optional<TowerFrame>& tower, bool french, const QString& locale,
                       double now) {
    // Freshness here only decides how `holds` phrases the detail, and the first agent of the kind
    // wins. Without a frame, or when the frame does not report the kind, the row has the
    // provider's name and no detail.
    MenuRowContent row;
    if (tower) {
        const bool fresh = now - tower->at <= TowerFrame::freshMs;
        for (const auto& agent : tower->agents) {
            if (agent.kind == kind) {
                row.title = agent.label;
                row.detail = TowerMenu::holds(agent, fresh, french, locale, now);
                return row;
            }
        }
    }
    row.title = AccountsStore::provider(kind);
    return row;
}

// The line an older reading of the running sessions adds below them.
std::optional<QString> olderReading(const AgentsFrame& frame, bool french, const QString& locale, double now) {
    // Within the agents frame's freshness limit no line is added. Beyond it, the line says when
    // the reading was taken, written relative to now.
    if (now - frame.at <= AgentsFrame::freshMs)
        return std::nullopt;
    return QString::fromUtf8(french ? "Lecture ancienne · " : "Older reading · ") +
           NativeFormat::time(frame.at, locale, LocalZone::instantOf(now));
}

} // namespace

// Equal content is ignored, so identical reloads never signal the menu.
void TowerMenuRow::setContent(const MenuRowContent& content) {
    if (content == m_content)
        return;
    m_content = content;
    tell();
}

// A row made without a source, such as a header or an account row, keeps its content across
// reloads.
void TowerMenuRow::reload() {
    if (m_source)
        setContent(m_source());
}

void TowerMenuRow::click() const {
    if (onClick)
        onClick();
}

// Unlike `setContent`, this always signals, even when the state is unchanged.
void TowerMenuRow::setUpdate(const UpdateRowState& state) {
    m_update = state;
    tell();
}

// Read once from the running bundle and kept for the rest of the process; callers get a reference
// to that stored value.
std::optional<QString>& TowerMenu::version() {
    static std::optional<QString> read = Bundle::running().shortVersion();
    return read;
}

const QUrl& TowerMenu::authorUrl() {
    static const QUrl address(QStringLiteral("https://ombrix.app/"));
    return address;
}

TowerMenu::TowerMenu(AccountsStore* store, Frames frames, Callbacks callbacks, UpdateController* updates,
                     Environment environment, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_frames(std::move(frames)),
      m_callbacks(std::move(callbacks)),
      m_updates(updates),
      m_environment(std::move(environment)) {
    // Each empty environment entry gets a default: the current time, the system clock, a silent
    // chime, the host-application lookup and the desktop's URL opener.
    if (!m_environment.now)
        m_environment.now = [] { return double(QDateTime::currentMSecsSinceEpoch()); };
    if (!m_environment.clock)
        m_environment.clock = AccountsClock::system();
    // The application's one chime player is handed in; a menu made without one stays silent.
    if (!m_environment.chime)
        m_environment.chime = [](Chime::Sound) {};
    if (!m_environment.bringForward)
        m_environment.bringForward = &findAndBringForward;
    if (!m_environment.openUrl)
        m_environment.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // Every change of the store's state bumps a counter that is part of a build's inputs. So a
    // change that leaves the page equal to before still counts as a change.
    if (m_store)
        connect(m_store, &AccountsStore::stateChanged, this, [this] { ++m_pageChanges; });
}

TowerMenu::~TowerMenu() {
    // The controller holds a callback into this menu from `updateRow`; clearing it stops calls
    // into a menu being destroyed.
    if (m_updates)
        m_updates->setChanged({});
}

QString TowerMenu::text(const char* french, const char* english) const {
    // Without a store the English text is used.
    const bool inFrench = m_store && m_store->french();
    return QString::fromUtf8(inFrench ? french : english);
}

QString TowerMenu::more(qsizetype count) const { return QString::number(count) + text(" autres", " More"); }
QString TowerMenu::accountsTitle() const { return text("Comptes", "Accounts"); }

std::optional<QUuid> TowerMenu::noticeId() const {
    if (!m_store || !m_store->notice())
        return std::nullopt;
    return m_store->notice()->id;
}

// Lifecycle

void TowerMenu::aboutToOpen() {
    // The build comes before `m_shown` is set, but `build` always measures, so the opening menu
    // gets its minimum width from this build.
    build();
    m_shown = true;
    if (!m_store)
        return;
    // The page is reloaded behind the open menu, which is built again only when the page changed meanwhile.
    reloadWhileOpen(this, m_store, m_store->state(), [menu = QPointer<TowerMenu>(this)] {
        if (menu)
            menu->build();
    });
}

// Refreshes the items while no one is looking: it builds at once from what is known, then builds
// again only if loading the page changed the store's state.
QCoro::Task<> TowerMenu::reload() {
    buildUnseen();
    const QPointer<TowerMenu> self(this);
    const QPointer<AccountsStore> store(m_store);
    if (!store)
        co_return;
    const std::optional<AccountsPageState> before = store->state();
    auto load = store->load();
    co_await std::move(load);
    if (self && store && store->state() != before)
        self->buildUnseen();
}

void TowerMenu::closed() {
    m_shown = false;
    // The queue is emptied before its actions run, so an action that queues more starts a new
    // list.
    const QList<std::function<void()>> actions = std::exchange(m_afterMenu, {});
    if (!actions.isEmpty())
        runAfterMenu(m_environment.clock, actions);
}

// Wraps an action so that, chosen inside the open menu, it is queued and the menu dismissed;
// chosen while the menu is closed, it runs at once. Both paths check that the menu still exists
// when the action finally runs.
std::function<void()> TowerMenu::afterClose(std::function<void(TowerMenu&)> action) {
    return [self = QPointer<TowerMenu>(this), action = std::move(action)] {
        if (!self)
            return;
        auto run = [menu = self, action] {
            if (menu)
                action(*menu);
        };
        if (self->m_shown) {
            self->m_afterMenu.append(run);
            emit self->dismiss();
        } else {
            run();
        }
    };
}

// Building

std::function<void()> TowerMenu::copiesFollow() {
    // Each row view gets this as its `menuChanged`, to call when the row changes its own content
    // after the build.
    return [self = QPointer<TowerMenu>(this)] {
        if (!self)
            return;
        // The entries are no longer what a build makes of the inputs: the next following builds them again.
        self->m_madeOf.reset();
        emit self->rowChanged();
    };
}

TowerMenuItem TowerMenu::plain(QString title, std::function<void()> action, bool enabled) const {
    TowerMenuItem item;
    item.type = TowerMenuItem::Type::plain;
    item.title = std::move(title);
    item.action = std::move(action);
    item.enabled = enabled;
    return item;
}

TowerMenuItem TowerMenu::separator() const {
    TowerMenuItem item;
    item.type = TowerMenuItem::Type::separator;
    return item;
}

TowerMenuItem TowerMenu::row(const MenuRowContent& content, std::function<MenuRowContent()> source,
                             std::function<void()> click) {
    // Only a measuring build records the row's content and width; an unseen build gives each row
    // the column's width alone.
    qreal measured = 0;
    if (m_measuring) {
        m_widths.append(content);
        measured = MenuRowLayout::width(QList<MenuRowContent>{content});
        m_widest = std::max(m_widest, measured);
    }
    // For example, a row measuring 200 gets the width 200 + `column` in a measuring build, and
    // `column` alone in an unseen one.
    auto shown = std::make_shared<TowerMenuRow>(content, measured + column);
    shown->setSource(std::move(source));
    shown->menuChanged = copiesFollow();
    // A click runs the given action first, then reloads the row from its source. The row is held
    // weakly, so once the row is gone a click only runs the action.
    shown->onClick = [click = std::move(click), weak = std::weak_ptr<TowerMenuRow>(shown)] {
        if (click)
            click();
        if (const auto row = weak.lock())
            row->reload();
    };
    TowerMenuItem item;
    item.type = TowerMenuItem::Type::row;
    item.title = content.title;
    item.enabled = content.enabled;
    // The item reaches its row only through a weak pointer, so choosing an item whose row has been
    // released does nothing.
    item.action = [weak = std::weak_ptr<TowerMenuRow>(shown)] {
        if (const auto row = weak.lock())
            row->click();
    };
    item.row = std::move(shown);
    return item;
}

// A header is a disabled row with neither source nor click, so it never reloads.
TowerMenuItem TowerMenu::header(const QString& title) {
    MenuRowContent content;
    content.title = title;
    content.header = true;
    content.enabled = false;
    TowerMenuItem item = row(content, {}, {});
    item.enabled = false;
    return item;
}

TowerMenuImage TowerMenu::mark(bool asks) {
    // A session that asks shows the waiting sprite in orange; any other shows the calm sprite in
    // text ink.
    return asks ? TowerMenuImage{Pixels::waiting(), TowerMenuImage::Ink::orange}
                : TowerMenuImage{Pixels::calm(), TowerMenuImage::Ink::text};
}

TowerMenuItem TowerMenu::call(const WaitingSession& session, double now, bool french) {
    const QString line = WaitingWords::line(session, now, french);
    // Menus here have no subtitles: the status line follows the title on the same line.
    QString title = WaitingWords::title(session);
    if (!line.isEmpty())
        title += QStringLiteral(" · ") + line;
    const Call call{session.target, session.pid};
    TowerMenuItem item = plain(title, [self = QPointer<TowerMenu>(this), call] {
        if (self)
            self->open(call);
    });
    item.image = mark(session.asks());
    item.toolTip = session.summary;
    item.call = call;
    // A session can be opened only with a target or a process id, and not while the store is busy.
    item.enabled = (session.target || session.pid) && !(m_store && m_store->busy());
    return item;
}

TowerMenuItem TowerMenu::option(const QString& title, std::function<bool()> on,
                                std::function<QCoro::Task<>(bool)> set) {
    // The first content and every reload both read the state anew through `on`.
    const auto contentOf = [title, on] {
        MenuRowContent content;
        content.title = title;
        content.checked = on();
        return content;
    };
    TowerMenuItem item = row(contentOf(), contentOf, {});
    item.toggles = true;
    const std::weak_ptr<TowerMenuRow> weak = item.row;
    item.row->onClick = [self = QPointer<TowerMenu>(this), weak, on, set, title] {
        if (!self)
            return;
        // The check mark flips on screen at once, before the change is made. `flip` then reloads
        // the row from `on` once the change completes, which puts the mark back if the change did
        // not take.
        const bool current = on();
        if (const auto shown = weak.lock()) {
            MenuRowContent flipped = shown->content();
            flipped.checked = !current;
            shown->setContent(flipped);
        }
        // The sound switch is heard even as it turns the sounds off.
        const bool soundSwitch =
            self->m_store && title == self->m_store->text(QStringLiteral("Son"), QStringLiteral("Sound"));
        // Without a store or a page, sounds count as on. Turning a switch off plays the uncheck
        // sound, and turning it on plays the check sound.
        const bool soundsOn = !self->m_store || !self->m_store->state() || self->m_store->state()->soundsOn();
        if (soundSwitch || soundsOn)
            self->m_environment.chime(current ? Chime::Sound::uncheck : Chime::Sound::check);
        flip(set, !current, weak);
    };
    return item;
}

TowerMenuItem TowerMenu::updateRow() {
    UpdateRowState state;
    QStringList titles;
    // With an update controller, the row's state and its measured titles come from it. Without
    // one, the row names only the application and its version, and `setItem` is given false.
    if (m_updates) {
        state = m_updates->state();
        // Only to measure the row: the up-to-date title reads the bundle's version.
        if (m_measuring)
            titles = m_updates->titles();
    } else {
        QString name = QStringLiteral("Ombrix");
        if (const auto& shortVersion = version())
            name += QLatin1Char(' ') + *shortVersion;
        state = UpdateRowState::said(name);
        titles = QStringList{state.title};
    }
    qreal width = 0;
    if (m_measuring) {
        // The row is measured over every title it may take, so its width still holds when an
        // update changes the title.
        width = MenuRowLayout::width(titles, {}, true);
        for (const QString& title : titles) {
            MenuRowContent content;
            content.title = title;
            m_widths.append(content);
        }
        // Each title alone, as a plain row: the widest of them.
        m_widest = std::max(m_widest, MenuRowLayout::width(titles, {}, false));
    }
    auto shown = std::make_shared<TowerMenuRow>(state.content(), width);
    shown->setUpdate(state);
    shown->setItem(state.title, m_updates && state.content().enabled);
    shown->menuChanged = copiesFollow();
    shown->onClick = [self = QPointer<TowerMenu>(this)] {
        if (self && self->m_updates)
            self->m_updates->check(true);
    };
    if (m_updates) {
        // The controller calls back on each state change. The row is held weakly, each build
        // replaces the callback, and destroying the menu clears it.
        m_updates->setChanged([self = QPointer<TowerMenu>(this), weak = std::weak_ptr<TowerMenuRow>(shown)] {
            if (!self || !self->m_updates)
                return;
            const auto row = weak.lock();
            if (!row)
                return;
            const UpdateRowState now = self->m_updates->state();
            row->setItem(now.title, now.content().enabled);
            row->setUpdate(now);
        });
    }
    TowerMenuItem item;
    item.type = TowerMenuItem::Type::update;
    item.title = shown->itemTitle();
    item.enabled = shown->itemEnabled();
    item.action = [weak = std::weak_ptr<TowerMenuRow>(shown)] {
        if (const auto row = weak.lock())
            row->click();
    };
    item.row = std::move(shown);
    return item;
}

void TowerMenu::running(bool french, const QString& locale, double now) {
    const std::optional<AgentsFrame> frame = m_frames.agents();
    // Session rows are disabled while the store is busy.
    const bool busy = m_store && m_store->busy();
    m_items.push_back(separator());

    MenuRowContent heading;
    heading.title = text("En cours", "Running");
    heading.header = true;
    heading.enabled = false;
    if (frame) {
        if (const auto gauge = AgentsWords::share(*frame)) {
            heading.gauge = gauge;
            heading.detail = AgentsWords::memory(*frame, french, locale);
        }
    }
    m_items.push_back(row(heading, {}, {}));

    // Without a frame, after a failed read, or with no sessions, a single disabled line stands in
    // for the list.
    if (!frame) {
        m_items.push_back(plain(text("Lecture des sessions…", "Reading sessions…"), {}, false));
        return;
    }
    if (!frame->read) {
        m_items.push_back(
            plain(text("Lecture des processus impossible", "Could not read this computer’s processes"), {}, false));
        return;
    }
    struct Pair {
        const AgentProject* project;
        const AgentSession* session;
    };
    std::vector<Pair> pairs;
    for (const auto& project : frame->projects)
        for (const auto& session : project.sessions)
            pairs.push_back({&project, &session});
    if (pairs.empty()) {
        m_items.push_back(plain(text("Aucun agent ne tourne", "No agent running"), {}, false));
        return;
    }
    // Heaviest sessions come first; the stable sort keeps sessions of equal size in project order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.session->bytes > b.session->bytes; });
    // At most `heaviest` sessions are listed; the rest are reached through the All Sessions entry.
    const std::size_t listed = std::min<std::size_t>(pairs.size(), heaviest);
    for (std::size_t i = 0; i < listed; ++i) {
        const AgentSession& session = *pairs[i].session;
        const QString name = session.name ? *session.name : AgentsWords::project(*pairs[i].project, french);
        MenuRowContent content;
        content.title = session.label + QStringLiteral(" · ") +
                        (m_store ? m_store->display(WaitingWords::clipped(name, 34)) : WaitingWords::clipped(name, 34));
        content.detail = AgentsWords::bytes(session.bytes, french, locale);
        content.enabled = !busy;
        const Call call{std::nullopt, session.pid};
        // Chosen inside the open menu, the row closes the menu first, then brings the session's
        // process forward.
        TowerMenuItem item = row(content, {}, afterClose([call](TowerMenu& menu) { menu.open(call); }));
        item.call = call;
        m_items.push_back(std::move(item));
    }
    m_items.push_back(plain(text("Toutes les sessions…", "All Sessions…"), [self = QPointer<TowerMenu>(this)] {
        if (self)
            self->activityPressed();
    }));
    if (const std::optional<QString> older = olderReading(*frame, french, locale, now))
        m_items.push_back(plain(*older, {}, false));
}

// Collects everything a build depends on; equal inputs mean a rebuild would make the same items.
TowerMenuInputs TowerMenu::inputs(double now) const {
    TowerMenuInputs made;
    // Including the day and the zone generation makes a new day or a zone change count as a
    // change, even when nothing else moved.
    made.day = LocalZone::dayOf(now);
    made.zone = LocalZone::generation();
    if (m_updates) {
        made.autoUpdates = m_environment.autoUpdates();
        made.update = m_updates->state();
    } else {
        made.version = version();
    }
    if (!m_store)
        return made;
    const AccountsStore& store = *m_store;
    made.store = true;
    made.page = {m_pageChanges, store.state()};
    if (const auto& notice = store.notice()) {
        made.notice = notice->id;
        made.noticeError = notice->error;
    }
    made.busy = store.busy();
    made.loading = store.loading();
    made.engineStopped = store.engineStopped();

    const bool french = store.french();
    const QString locale = store.locale();
    const std::optional<TowerFrame> tower = m_frames.tower();
    const WaitingFrame waiting = m_frames.waiting();
    std::optional<AgentsFrame> agents = m_frames.agents();
    made.service = m_frames.service();
    // The header line is worked out as `make` works it out, so its text and sprite stand for the
    // frames it reads.
    const Line top = line(made.service, store, tower, waiting, agents, now);
    made.lineSprite = top.sprite;
    made.line = top.text;
    for (const QString& kind : store.kinds())
        made.kinds << kindRow(kind, tower, french, locale, now);
    made.waiting = waiting.sessions;
    for (const WaitingSession& session : waiting.sessions)
        made.waitingLines << WaitingWords::line(session, now, french);
    if (agents) {
        made.olderAgents = olderReading(*agents, french, locale, now);
        agents->at = 0; // its moment says no more than the line above
    }
    made.agents = std::move(agents);
    return made;
}

void TowerMenu::build() {
    m_measuring = true;
    make();
    emit built();
}

bool TowerMenu::followUnseen() {
    // A rebuild is skipped only when four things hold: the menu is closed, a previous build's
    // inputs are known, the moment `m_changes` has not come, and the inputs are unchanged.
    // `copiesFollow` clears the known inputs to force a rebuild.
    if (!m_shown && m_madeOf) {
        const double now = m_environment.now();
        if (now < m_changes && inputs(now) == *m_madeOf)
            return false;
    }
    buildUnseen();
    return true;
}

void TowerMenu::buildUnseen() {
    // The open menu's view draws every build of the items it shows.
    if (m_shown) {
        build();
        return;
    }
    // An unseen build does not measure, so the last measured minimum width stays in place.
    m_measuring = false;
    make();
    emit builtUnseen();
}

void TowerMenu::make() {
    // Every build starts from an empty list and a zero width, and records its inputs at the same
    // `now` its items use.
    m_items.clear();
    m_widths.clear();
    m_widest = 0;
    const double now = m_environment.now();
    m_madeOf = inputs(now);
    // This starts at infinity. `account` and `gain` receive its address, and once `now` reaches
    // the value it holds, `followUnseen` rebuilds.
    m_changes = std::numeric_limits<double>::infinity();
    // Without a store only the inputs are recorded, and the menu has no items.
    if (!m_store)
        return;
    const AccountsStore& store = *m_store;
    const bool french = store.french();
    const QString locale = store.locale();
    const QPointer<TowerMenu> self(this);
    // Each door holds the menu weakly, so an entry chosen after the menu is gone does nothing.
    const auto door = [self](const AccountsRoute& route) {
        return [self, route] {
            if (self)
                self->openRoute(Door{route});
        };
    };
    const auto doorItem = [&](const QString& title, const AccountsRoute& route) {
        TowerMenuItem item = plain(title, door(route));
        item.door = Door{route};
        return item;
    };

    const std::optional<TowerFrame> tower = m_frames.tower();
    const WaitingFrame waiting = m_frames.waiting();
    const std::optional<AgentsFrame> agents = m_frames.agents();
    const std::optional<ServiceFrame> service = m_frames.service();

    // The header line.
    const Line top = line(service, store, tower, waiting, agents, now);
    TowerMenuItem first = plain(top.text, {}, false);
    first.image = face(top.sprite);
    m_items.push_back(std::move(first));

    // The keep-alive offer.
    if (service && service->off()) {
        m_items.push_back(plain(FirstRunWords::menuTitle(french), [self] {
            if (self)
                self->turnOnPressed();
        }));
    }

    // Retry.
    if (!store.state() && store.notice() && store.notice()->error && !store.loading()) {
        // Try Again appears only when no page was ever loaded, the notice reports an error and no
        // load is running.
        m_items.push_back(plain(text("Réessayer", "Try Again"), [self] {
            if (self)
                self->retry();
        }));
    }

    // Who waits.
    if (!waiting.sessions.isEmpty()) {
        const qsizetype count = waiting.sessions.size();
        // Up to `calls` sessions are listed directly. With more, only the first two are listed and
        // the rest go into a submenu titled with their number: five waiting then gives two rows
        // and "3 More".
        const qsizetype listed = count <= calls ? count : 2;
        m_items.push_back(separator());
        m_items.push_back(header(text("Vous attendent", "Waiting on You")));
        for (qsizetype i = 0; i < listed; ++i)
            m_items.push_back(call(waiting.sessions[i], now, french));
        if (count > listed) {
            TowerMenuItem others = plain(more(count - listed));
            others.submenu.emplace();
            for (qsizetype i = listed; i < count; ++i)
                others.submenu->push_back(call(waiting.sessions[i], now, french));
            m_items.push_back(std::move(others));
        }
    }

    // Accounts by agent kind.
    const QList<QString> kinds = store.kinds();
    if (!kinds.isEmpty()) {
        m_items.push_back(separator());
        m_items.push_back(header(accountsTitle()));
        for (const QString& kind : kinds) {
            TowerMenuItem kindItem =
                row(kindRow(kind, tower, french, locale, now), {},
                    afterClose([kind](TowerMenu& menu) { menu.openRoute({AccountsRoute::agent(kind)}); }));
            kindItem.door = Door{AccountsRoute::agent(kind)};
            m_items.push_back(std::move(kindItem));

            // Each account row opens its own screen once the menu has closed, and a stale account
            // gets a tooltip saying its reading is older.
            for (const AccountView& shownAccount : store.rows(kind)) {
                const QString id = shownAccount.id;
                TowerMenuItem accountRow =
                    row(account(shownAccount, store, now, &m_changes), {},
                        afterClose([id](TowerMenu& menu) { menu.openRoute({AccountsRoute::account(id)}); }));
                accountRow.door = Door{AccountsRoute::account(id)};
                if (shownAccount.stale)
                    accountRow.row->toolTip = text("Lecture ancienne", "Older reading");
                m_items.push_back(std::move(accountRow));
            }

            // A kind with a suggested gesture gets an indented row with a dot. Choosing it acts on
            // the gesture as shown, which `act` checks against the store's current gesture.
            if (const std::optional<AccountsGesture> gesture = store.gesture(kind)) {
                const Shown shown{kind, *gesture};
                MenuRowContent content;
                content.title = store.title(gesture->advice);
                content.detail = gain(gesture->advice, store, now, &m_changes);
                content.enabled = !store.busy();
                content.accessory = MenuRowContent::Accessory::dot;
                content.indent = 1;
                TowerMenuItem gestureRow = row(content, {}, afterClose([shown](TowerMenu& menu) { menu.act(shown); }));
                gestureRow.row->toolTip = store.benefit(gesture->advice);
                m_items.push_back(std::move(gestureRow));
            }
        }
    }

    // Running sessions.
    running(french, locale, now);

    // Switches.
    if (m_updates) {
        m_items.push_back(option(text("Mises à jour automatiques", "Automatic Updates"), m_environment.autoUpdates,
                                 [set = m_environment.setAutoUpdates](bool on) { return setAutoUpdates(set, on); }));
    }
    const QPointer<AccountsStore> storeRef(m_store);
    // The sound, rotation and notification switches need a loaded page.
    if (const auto& page = store.state()) {
        m_items.push_back(separator());
        m_items.push_back(option(
            text("Son", "Sound"),
            [storeRef] { return !storeRef || !storeRef->state() || storeRef->state()->soundsOn(); },
            [storeRef](bool on) { return setSounds(storeRef, on); }));
        if (page->rotationShown()) {
            QList<QString> designated;
            for (const auto& entry : page->designatedKinds())
                designated << entry.kind;
            // Rotation reads as on only when every designated kind has it on, and also reads as on
            // when the page is missing. Setting it sets each designated kind in turn.
            m_items.push_back(option(
                text("Rotation automatique", "Automatic Rotation"),
                [storeRef, designated] {
                    if (!storeRef || !storeRef->state())
                        return true;
                    const auto& state = *storeRef->state();
                    return std::none_of(designated.begin(), designated.end(),
                                        [&](const QString& kind) { return !state.rotationOn(kind); });
                },
                [storeRef, designated](bool on) { return setRotation(storeRef, designated, on); }));
        }
        // Notifications read as off when the store or its page is missing, unlike sound and
        // rotation.
        TowerMenuItem notify = option(
            QStringLiteral("Notifications"),
            [storeRef] { return storeRef && storeRef->state() && storeRef->state()->notifyOnce; },
            [storeRef](bool on) { return setNotify(storeRef, on); });
        notify.row->toolTip = text("Prévenir quand un compte revient", "Tell me when an account comes back");
        m_items.push_back(std::move(notify));
    }

    // The accounts screens.
    m_items.push_back(separator());
    m_items.push_back(doorItem(text("Ajouter un compte…", "Add Account…"), AccountsRoute::add()));
    TowerMenuItem refresh = plain(
        text("Actualiser les comptes", "Refresh Accounts"),
        [self] {
            if (self)
                self->refreshPressed();
        },
        // A stopped engine has no page, and the refresh is what starts it again.
        (store.state().has_value() || store.engineStopped()) && !store.busy());
    // The shortcut letters are r for refresh, comma for settings and q for quit.
    refresh.key = QLatin1Char('r');
    m_items.push_back(std::move(refresh));
    // Each of these entries appears only when the page's flag is true; an absent flag counts as
    // false.
    if (const auto& page = store.state()) {
        if (page->fleet.value_or(false))
            m_items.push_back(doorItem(text("Reprendre une session…", "Resume a Session…"), AccountsRoute::fleet()));
        if (page->links.value_or(false))
            m_items.push_back(doorItem(text("Relier un ordinateur…", "Link a Computer…"), AccountsRoute::computers()));
        if (page->ready.value_or(false))
            m_items.push_back(
                doorItem(text("Vérifier cet ordinateur…", "Check This Computer…"), AccountsRoute::ready()));
    }

    // Settings and the application.
    m_items.push_back(separator());
    TowerMenuItem settings = doorItem(text("Réglages…", "Settings…"), AccountsRoute::preferences());
    settings.key = QLatin1Char(',');
    m_items.push_back(std::move(settings));
    m_items.push_back(updateRow());
    m_items.push_back(plain(text("Fait par Corvel", "Made by Corvel"), [self] {
        if (self)
            self->author();
    }));
    m_items.push_back(separator());
    TowerMenuItem quitItem = plain(text("Quitter Ombrix", "Quit Ombrix"), [self] {
        if (self)
            self->quit();
    });
    quitItem.key = QLatin1Char('q');
    m_items.push_back(std::move(quitItem));

    // Only a measuring build sets the minimum width; an unseen one keeps the last.
    if (!m_measuring)
        return;
    // The width: every row of this build, measured as it was made, and every plain title of the top level.
    QList<MenuRowContent> measured;
    // Plain entries add their titles here, while rows were measured as `row` and `updateRow` made
    // them. Separators and the entries inside a submenu are not measured.
    for (const auto& item : m_items) {
        if (item.type != TowerMenuItem::Type::plain)
            continue;
        MenuRowContent content;
        content.title = item.title;
        measured.append(content);
    }
    // For example, rows at most 240 wide and plain titles at most 260 wide give 260 + `column`.
    m_minimumWidth = std::max(m_widest, MenuRowLayout::width(measured)) + column;
}

// Actions

void TowerMenu::openRoute(const Door& door) { m_callbacks.open(door.route); }

void TowerMenu::retry() {
    if (!m_store)
        return;
    // The old notice is cleared before trying again.
    m_store->setNotice(std::nullopt);
    // No service answers while the engine is stopped: trying again starts it, as the refresh does.
    if (m_store->engineStopped())
        m_callbacks.refresh();
    else
        loadPage(m_store);
}

void TowerMenu::author() { m_environment.openUrl(authorUrl()); }
void TowerMenu::quit() { m_callbacks.quit(); }
void TowerMenu::turnOnPressed() { m_callbacks.turnOn(); }
void TowerMenu::activityPressed() { m_callbacks.activity(); }
void TowerMenu::refreshPressed() { m_callbacks.refresh(); }

void TowerMenu::open(const Call& call) {
    // A process id wins over a target: the process's host application is brought forward, and if
    // none is found the user is told by a toast. Without a process id, the target is opened
    // through the store with the page's first terminal, when there is a page.
    if (call.pid) {
        if (m_environment.bringForward(*call.pid))
            return;
        // Told as a toast alone: the store's own notice stays as it was.
        m_callbacks.told(AccountsNotice(
            text("Ombrix ne trouve pas le terminal de cette session.", "Ombrix cannot find this session’s terminal."),
            true));
        return;
    }
    if (!call.target || !m_store)
        return;
    const auto& page = m_store->state();
    AccountsOpenSessionInput input{*call.target, page ? page->firstTerminal() : std::nullopt};
    openTarget(m_store, std::move(input), noticeId(), m_callbacks.told);
}

void TowerMenu::act(const Shown& shown) {
    if (!m_store)
        return;
    // The gesture shown may be out of date, so it is compared with the store's current one by
    // session key, verb and destination row. Only on a match does the act go ahead, using the
    // current gesture.
    const std::optional<AccountsGesture> current = m_store->gesture(shown.kind);
    const auto destination = [](const AccountsGesture& gesture) -> std::optional<QString> {
        if (!gesture.advice.destination)
            return std::nullopt;
        return gesture.advice.destination->rowId;
    };
    const bool same = current && current->session.key == shown.gesture.session.key &&
                      current->advice.verb == shown.gesture.advice.verb &&
                      destination(*current) == destination(shown.gesture);
    if (!same) {
        m_store->show(
            text("Cette session a changé. Ouvrez à nouveau le menu.", "This session changed. Open the menu again."),
            true);
        // Whatever notice the store now holds is passed on through `told`.
        if (m_store->notice())
            m_callbacks.told(*m_store->notice());
        return;
    }
    actOn(m_store, *current, shown.kind, noticeId(), m_callbacks.told);
}

} // namespace ombrix
