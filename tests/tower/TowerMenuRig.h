/*
 * A test harness that builds a TowerMenu on a store rig and routes every frame, callback and
 * environment hook through lambdas over its own fields, so a test sets `tower`, `waiting`,
 * `agents`, `service` and `now`, triggers a build or following, and then reads what the menu asked
 * for from the recording lists and counters. FakeUpdates stands in for the update controller and
 * notifies the menu only through the callback the menu registered. The free helpers make sessions,
 * agents and frames anchored at menuNow(), so fixtures and expected moments agree. The lambdas
 * capture `this`, so a MenuRig is used where it was constructed.
 */
#pragma once

#include "accounts/service/AccountsStoreRig.h"
#include "tower/TowerMenu.h"

#include <QDateTime>

#include <memory>

namespace ombrix::test {

// The moment of the tests: a minute after the fixture page's glance.
inline double menuNow() { return 1765700000000.0 + 60'000; }

// An update controller the test moves by hand.
class FakeUpdates final : public UpdateController {
public:
    // The state reported by state(); move() replaces it.
    UpdateRowState current = UpdateRowState::action("Check for Updates…");
    // Reported by titles(); it includes the offer title that a test can move the row to.
    QStringList all{"Check for Updates…", "Checking for Updates…", "Update to Ombrix 9.9.9"};
    // Set by the menu through setChanged; empty until then, so move() before registration only
    // changes the state.
    std::function<void()> changed;
    // One entry per check() call, in call order, holding its `asked` flag.
    QList<bool> checks;

    UpdateRowState state() const override { return current; }
    QStringList titles() const override { return all; }
    void setChanged(std::function<void()> callback) override { changed = std::move(callback); }
    void check(bool asked) override { checks << asked; }

    // The state is replaced before the callback runs, so a menu that reads state() inside the
    // callback already sees the new row.
    void move(UpdateRowState state) {
        current = std::move(state);
        if (changed)
            changed();
    }
};

// A tower menu on the test store, with frames and callbacks the test sets and reads.
struct MenuRig {
    // The menu gets the raw store pointer and the clock from this rig; declared before `menu`, it
    // is destroyed after it.
    StoreRig rig;
    // These four are returned as they stand on each read; nullopt means the menu has no such
    // frame.
    std::optional<TowerFrame> tower;
    WaitingFrame waiting = WaitingFrame::none;
    std::optional<AgentsFrame> agents;
    std::optional<ServiceFrame> service;
    // What environment.now returns; tests move it to simulate the passing time without any new
    // frame.
    double now = menuNow();
    // How many times the menu read the frames (each build, and each following that asks whether to build).
    int reads = 0;

    // Each list records the arguments of its callback in call order, and each counter counts
    // calls.
    QList<AccountsRoute> opened;
    QStringList told;
    QList<bool> toldErrors;
    int refreshes = 0;
    int activities = 0;
    int turnOns = 0;
    int quits = 0;
    QList<Chime::Sound> chimes;
    QList<qint32> forward;
    // Returned by bringForward, so setting it false makes bringing a host forward fail.
    bool hostFound = true;
    QList<QUrl> urls;
    // Read and written through the environment, so both a menu toggle and a test changing the
    // field are seen on the next read.
    bool autoUpdates = true;
    FakeUpdates updates;
    // Declared last: it is built after every field its lambdas read and destroyed before them.
    std::unique_ptr<TowerMenu> menu;

    // Without `withUpdates` the menu gets a null update controller.
    explicit MenuRig(bool withUpdates = false) {
        TowerMenu::Frames frames;
        frames.tower = [this] { return tower; };
        // Only this getter counts, so `reads` counts reads of the waiting frame alone.
        frames.waiting = [this] {
            ++reads;
            return waiting;
        };
        frames.agents = [this] { return agents; };
        frames.service = [this] { return service; };
        TowerMenu::Callbacks callbacks;
        callbacks.open = [this](const AccountsRoute& route) { opened << route; };
        callbacks.refresh = [this] { ++refreshes; };
        callbacks.activity = [this] { ++activities; };
        callbacks.told = [this](const AccountsNotice& notice) {
            told << notice.text;
            toldErrors << notice.error;
        };
        callbacks.turnOn = [this] { ++turnOns; };
        callbacks.quit = [this] { ++quits; };
        TowerMenu::Environment environment;
        environment.now = [this] { return now; };
        environment.clock = rig.clock;
        environment.chime = [this](Chime::Sound sound) { chimes << sound; };
        environment.bringForward = [this](qint32 pid) {
            forward << pid;
            return hostFound;
        };
        environment.openUrl = [this](const QUrl& url) { urls << url; };
        environment.autoUpdates = [this] { return autoUpdates; };
        environment.setAutoUpdates = [this](bool on) { autoUpdates = on; };
        menu = std::make_unique<TowerMenu>(rig.store.get(), frames, callbacks, withUpdates ? &updates : nullptr,
                                           environment);
    }

    // The page in English, as most tests read it.
    static AccountsPageState english(const std::function<void(AccountsPageState&)>& edit = {}) {
        // The edit runs after the locale is set, so it may still change the locale.
        return fixturePage([&](AccountsPageState& page) {
            page.locale = "en_US";
            if (edit)
                edit(page);
        });
    }

    // Builds the menu as an opening does, then closes it again without any action.
    const std::vector<TowerMenuItem>& build() {
        // An opening followed by a close with no action is enough for the menu to build its items.
        menu->aboutToOpen();
        menu->closed();
        return menu->items();
    }
};

// The titles of the entries, "—" for a separator.
inline QStringList titles(const std::vector<TowerMenuItem>& items) {
    // Separators become "—" so that item order, separators included, can be compared as one list.
    QStringList out;
    for (const auto& item : items)
        out << (item.type == TowerMenuItem::Type::separator ? QStringLiteral("—") : item.title);
    return out;
}

// The first entry whose title is `title`, or null.
inline const TowerMenuItem* entry(const std::vector<TowerMenuItem>& items, const QString& title) {
    // The first match in order; separators take part in the comparison too.
    for (const auto& item : items)
        if (item.title == title)
            return &item;
    return nullptr;
}

inline WaitingSession waitingSession(const QString& id, const QString& reason, std::optional<QString> target = {},
                                     std::optional<qint32> pid = {}) {
    // The id also serves as session and place; `since` defaults to two minutes before menuNow()
    // and callers override it.
    WaitingSession s;
    s.id = id;
    s.session = id;
    s.label = "Claude";
    s.where = id;
    s.reason = reason;
    s.summary = "Wants to run the tests";
    s.since = menuNow() - 120'000;
    s.target = std::move(target);
    s.pid = pid;
    return s;
}

// Stamped at menuNow() with the daemon flag on.
inline WaitingFrame waitingOf(const QList<WaitingSession>& sessions) {
    WaitingFrame frame;
    frame.at = menuNow();
    frame.daemon = true;
    frame.sessions = sessions;
    return frame;
}

inline AgentSession agentSession(qint32 pid, double bytes, std::optional<QString> name = {},
                                 std::optional<QString> state = QStringLiteral("working")) {
    AgentSession s;
    s.pid = pid;
    s.cli = "claude";
    s.label = "Claude";
    s.name = std::move(name);
    s.state = std::move(state);
    s.bytes = bytes;
    return s;
}

// Totals are summed over every session of every project, so they always agree with the projects:
// sessions of 3e8 and 5e8 bytes give 2 sessions and 8e8 bytes.
inline AgentsFrame agentsOf(const QList<AgentProject>& projects, double at = menuNow()) {
    AgentsFrame frame;
    frame.at = at;
    frame.read = true;
    frame.memory = "ok";
    frame.machineBytes = 16e9;
    for (const auto& project : projects) {
        for (const auto& session : project.sessions) {
            ++frame.total.sessions;
            frame.total.bytes += session.bytes;
        }
    }
    frame.projects = projects;
    return frame;
}

// Positional fields: moment, tone, focus, an empty fourth field, then the agents; `focus` has a
// default kind.
inline TowerFrame towerOf(const QString& tone, const QList<TowerAgent>& agents, double at = menuNow(),
                          std::optional<QString> focus = QStringLiteral("claude")) {
    return TowerFrame{at, tone, std::move(focus), std::nullopt, agents};
}

// The provider comes from AccountsStore::provider for the kind; `running` defaults to 0.
inline TowerAgent towerAgent(const QString& kind, const QString& tone, qint64 running = 0,
                             std::optional<double> wallAt = {}, std::optional<double> backAt = {}) {
    return TowerAgent{kind, AccountsStore::provider(kind), tone, wallAt, backAt, 2, 1, running};
}

} // namespace ombrix::test
