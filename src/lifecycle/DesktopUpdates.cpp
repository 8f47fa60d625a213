/*
 * Drives the update row: `start` arms a first timer and a periodic one, each of which calls
 * `check(false)`, and the row's menu calls `check(true)`. `check` marks the controller busy and
 * starts `run`. `run` asks for the latest version, whether the bundle can be replaced, and then
 * installs, sending each blocking step to the single-thread worker through `inBackground`. Every
 * path ends in `settle`, in `endQuietly` or in a restart. `state` reads `m_installing`, `m_busy`,
 * `m_answer` and `m_available` in that order, and every change calls `m_changed`. After each
 * await, a coroutine goes on only while its `Lifetime` witness has not expired.
 */
#include "lifecycle/DesktopUpdates.h"

#include "lifecycle/DesktopUpdate.h"
#include "platform/SystemLog.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroSignal>
#include <QCoroTask>

namespace ombrix {

namespace {

// Runs one blocking operation (a child tool waited for, up to minutes) on the controller's worker, so that the main
// thread never waits. Its result reaches the awaiting coroutine on the main thread from the event loop, even when the
// work is done before it is awaited: a check never settles inside the call that began it.
template <typename T>
QCoro::Task<T> inBackground(QThreadPool& worker, std::function<T()> work) {
    QFutureWatcher<T> watcher;
    watcher.setFuture(QtConcurrent::run(&worker, std::move(work)));
    co_await qCoro(&watcher, &QFutureWatcher<T>::finished);
    // The watcher has emitted `finished`, so reading the result here does not block.
    co_return watcher.future().result();
}

} // namespace

DesktopUpdates::Operations DesktopUpdates::Operations::live() {
    Operations live;
    // One stop object is shared by every operation built here, so `stop` ends whichever tool,
    // unpacking or tidy is running on the worker.
    const auto stop = std::make_shared<DesktopUpdate::ToolStop>();
    const DesktopUpdate::Tool tool = [stop](const QString& path, const QStringList& arguments,
                                            const DesktopUpdate::Bounds& bounds) {
        // The caller's bounds are copied so that their limits stay as given; only the stop pointer
        // is added.
        DesktopUpdate::Bounds stoppable = bounds;
        stoppable.stop = stop.get();
        return DesktopUpdate::output(path, arguments, stoppable);
    };
    // `base()` is read again at each call instead of once when the operations are built.
    live.latest = [tool] { return DesktopUpdate::latest(DesktopUpdate::base(), tool); };
    live.canReplace = [](const QString& bundle) { return DesktopUpdate::canReplace(bundle); };
    live.install = [tool, stop](const QString& version, const QString& bundle) {
        DesktopUpdate::Unpacking unpacking;
        unpacking.stop = stop.get();
        return DesktopUpdate::install(version, bundle, DesktopUpdate::base(), tool, unpacking);
    };
    live.tidy = [stop](const QString& bundle) { DesktopUpdate::removeLeftovers(bundle, stop.get()); };
    live.running = &DesktopUpdate::running;
    live.bundle = &DesktopUpdate::bundle;
    live.isOn = &DesktopUpdate::isOn;
    live.stop = [stop] { stop->stop(); };
    return live;
}

DesktopUpdates::DesktopUpdates(Hooks hooks, Operations operations, std::shared_ptr<AccountsClock> clock,
                               QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_operations(std::move(operations)), m_clock(std::move(clock)) {
    // A caller may pass an empty `restart`; it is replaced with one that reports success, so `run`
    // can call it without a test.
    if (!m_hooks.restart)
        m_hooks.restart = [] { return true; };
    // One operation at a time, and the worker's thread goes when it has been idle for a while.
    m_worker.setMaxThreadCount(1);
}

DesktopUpdates::~DesktopUpdates() {
    // The lifetime ends first, so any coroutine that resumes during the rest of the destructor
    // returns at its witness check. The wait then blocks only until the current worker task
    // returns after being stopped.
    m_life.end();
    // A download or an unpacking under way is ended rather than waited for.
    quit();
    m_worker.waitForDone();
}

// ---- What the row shows ----

QString DesktopUpdates::text(const char* french, const char* english) const {
    // An empty `french` hook means English.
    return (m_hooks.french && m_hooks.french()) ? QString::fromUtf8(french) : QString::fromUtf8(english);
}

QString DesktopUpdates::updatingTitle(const QString& version) const {
    return text("Mise à jour vers Ombrix ", "Updating to Ombrix ") + version + QStringLiteral("…");
}

QString DesktopUpdates::upToDateTitle(const QString& version) const {
    return QStringLiteral("Ombrix ") + version + text(" est à jour", " is up to date");
}

UpdateRowState DesktopUpdates::stateOf(const Said& said) const {
    switch (said.answer) {
    case Answer::noVersion:
        return UpdateRowState::said(text("Vérification impossible pour le moment", "Can't check for updates now"));
    case Answer::upToDate:
        return UpdateRowState::done(upToDateTitle(said.running));
    case Answer::notReplaceable:
        return UpdateRowState::said(
            text("Installez la version signée pour les mises à jour", "Install the signed app to receive updates"));
    case Answer::installFailed:
        return UpdateRowState::said(
            text("La mise à jour n’a pas abouti. Réessayez.", "The update did not install. Try again."));
    case Answer::noRestart:
        return UpdateRowState::said(
            text("Mise à jour installée. Quittez puis rouvrez Ombrix.", "Update installed. Quit and reopen Ombrix."));
    }
    // This is reached only for a value outside the enum; it gives an empty text.
    return UpdateRowState::said(QString());
}

UpdateRowState DesktopUpdates::state() const {
    // An install is also busy, so its title must win over the plain checking title. An answer is
    // kept only after an asked check, and the offer shows only when nothing else does.
    if (m_installing)
        return UpdateRowState::busyWith(updatingTitle(*m_installing));
    if (m_busy)
        return UpdateRowState::busyWith(text("Recherche de mises à jour…", "Checking for Updates…"));
    if (m_answer)
        return stateOf({*m_answer, m_answerRunning});
    if (m_available)
        return UpdateRowState::offer(text("Mettre à jour vers Ombrix ", "Update to Ombrix ") + *m_available);
    return UpdateRowState::action(text("Rechercher les mises à jour…", "Check for Updates…"));
}

QStringList DesktopUpdates::titles() const {
    // The titles list holds the current title and the other titles the row can show. With no known
    // version, the updating title is built on a fixed sample version.
    return {state().title,
            text("Recherche de mises à jour…", "Checking for Updates…"),
            updatingTitle(m_available.value_or(QStringLiteral("10.10.10"))),
            upToDateTitle(m_operations.running()),
            stateOf({Answer::notReplaceable, {}}).title,
            stateOf({Answer::installFailed, {}}).title};
}

void DesktopUpdates::setChanged(std::function<void()> changed) {
    // An empty callback becomes a no-op, so `m_changed` is always callable.
    m_changed = changed ? std::move(changed) : [] {};
}

// ---- Timers ----

void DesktopUpdates::start() {
    // Cancelling both timers first keeps a repeated `start` from running two periodic loops.
    stop();
    // The tidy runs at most once per controller. The bundle path is read now, on the main thread,
    // and not on the worker.
    if (!m_tidied && m_operations.tidy) {
        m_tidied = true;
        // Ahead of any check on the one worker; a quit meanwhile ends it as it ends an install.
        m_worker.start([tidy = m_operations.tidy, bundle = m_operations.bundle()] { tidy(bundle); });
    }
    scheduleFirst();
    m_timer = CancelToken::create();
    periodic(*m_timer);
}

void DesktopUpdates::stop() {
    if (m_timer)
        std::exchange(m_timer, std::nullopt)->cancel();
    if (m_first)
        std::exchange(m_first, std::nullopt)->cancel();
}

void DesktopUpdates::quit() {
    stop();
    if (m_operations.stop)
        m_operations.stop();
}

void DesktopUpdates::scheduleFirst() {
    // Only one first timer may be pending. Rescheduling cancels the old one and waits the full
    // `kFirst` again.
    if (m_first)
        m_first->cancel();
    m_first = CancelToken::create();
    firstAfter(*m_first);
}

QCoro::Task<> DesktopUpdates::firstAfter(CancelToken token) {
    const Lifetime::Witness alive = m_life.witness();
    const bool elapsed = co_await m_clock->sleep(kFirst, token);
    // `sleep` answers false when the token was cancelled.
    if (!elapsed || alive.expired())
        co_return;
    m_first.reset();
    check(false);
}

QCoro::Task<> DesktopUpdates::periodic(CancelToken token) {
    const Lifetime::Witness alive = m_life.witness();
    for (;;) {
        const bool elapsed = co_await m_clock->sleep(kPeriod, token);
        if (!elapsed || alive.expired())
            co_return;
        check(false);
    }
}

// ---- The check ----

void DesktopUpdates::check(bool asked) {
    // A request that arrives while a check runs is dropped; the running check keeps its own
    // `asked` value.
    if (m_busy)
        return;
    m_busy = true;
    m_answer.reset();
    m_changed();
    // The task is not awaited. It runs until its first suspension and then continues from the
    // event loop.
    run(asked);
}

QCoro::Task<> DesktopUpdates::run(bool asked) {
    const Lifetime::Witness alive = m_life.witness();
    const QString bundle = m_operations.bundle();
    const QString running = m_operations.running();

    // Each task is made before it is awaited: a temporary inside a co_await expression is not safe with g++ 12.
    auto latest = inBackground<std::optional<QString>>(m_worker, m_operations.latest);
    // An empty result means no version could be learned, and this is settled as an error.
    const std::optional<QString> newest = co_await std::move(latest);
    if (alive.expired())
        co_return;
    if (!newest) {
        settle({Answer::noVersion, running}, asked, true);
        co_return;
    }
    if (!DesktopUpdate::isNewer(*newest, running)) {
        m_available.reset();
        settle({Answer::upToDate, running}, asked, false);
        co_return;
    }
    // The offer is recorded before the `isOn` test. An automatic check with updates off therefore
    // ends quietly but still leaves the row offering the new version.
    m_available = *newest;
    if (!asked && !m_operations.isOn()) {
        endQuietly();
        co_return;
    }

    auto replacing =
        inBackground<bool>(m_worker, [canReplace = m_operations.canReplace, bundle] { return canReplace(bundle); });
    const bool replaceable = co_await std::move(replacing);
    if (alive.expired())
        co_return;
    if (!replaceable) {
        settle({Answer::notReplaceable, running}, asked, false);
        co_return;
    }
    // `isOn` is asked again because it may have changed during the await. When `canInstall`
    // refuses, the first timer is rearmed, so the install is retried after `kFirst`.
    if (!asked) {
        if (!m_operations.isOn()) {
            endQuietly();
            co_return;
        }
        if (m_hooks.canInstall && !m_hooks.canInstall()) {
            endQuietly();
            scheduleFirst();
            co_return;
        }
    }

    const QString version = *newest;
    m_installing = version;
    m_changed();
    // `install` answers a failure text, or nothing on success.
    auto installed = inBackground<std::optional<QString>>(
        m_worker, [install = m_operations.install, version, bundle] { return install(version, bundle); });
    const std::optional<QString> failure = co_await std::move(installed);
    if (alive.expired())
        co_return;
    if (failure) {
        SystemLog::write(QStringLiteral("ombrix update: ") + *failure);
        settle({Answer::installFailed, running}, asked, true);
        co_return;
    }
    // A successful restart returns without settling, leaving the row busy with the install while
    // the application quits.
    if (m_hooks.restart())
        co_return;
    // `restart` is a call into application code, so the witness is checked again before members
    // are touched.
    if (alive.expired())
        co_return;
    // Nobody may have asked, but an installed release that will not start until the user quits must be told.
    settle({Answer::noRestart, running}, true, true);
}

void DesktopUpdates::endQuietly() {
    // Ending quietly clears the answer and sends no notice, so the row falls back to the offer or
    // the plain action.
    m_busy = false;
    m_installing.reset();
    m_answer.reset();
    m_changed();
}

void DesktopUpdates::settle(Said said, bool asked, bool error) {
    m_busy = false;
    m_installing.reset();
    // Only an asked check keeps an answer on the row and sends a notice. `error` marks notices
    // about a missing version, a failed install or a restart that did not happen.
    if (asked) {
        m_answer = said.answer;
        m_answerRunning = said.running;
    } else {
        m_answer.reset();
    }
    m_changed();
    if (asked && m_hooks.notify)
        m_hooks.notify(AccountsNotice(stateOf(said).title, error));
}

} // namespace ombrix
