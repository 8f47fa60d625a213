/*
 * Runs the welcome's steps from hello through ready and tryIt to done. `go` calls `leave` on the
 * old step and `enter` on the new one, and these send the engine words (watch, rest, later)
 * through `m_send`. The statuses of the accounts, the service and the command come from the store
 * and local state, and `next` names the first one not done. `startDaemon` and `installCommand`
 * await the store's API and guard the model with `QPointer`, since the window may close meanwhile.
 * A hint timer marks the try step silent after `m_hintAfter` seconds. Each setter emits its own
 * signal and then `changed`.
 */
#include "lifecycle/OnboardingModel.h"

#include "accounts/service/AccountsPresentation.h"
#include "accounts/service/AccountsStore.h"
#include "accounts/service/ShellWords.h"

#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <cmath>

namespace ombrix {

namespace {

const QString kWatch = QStringLiteral("onboarding-watch");
const QString kRest = QStringLiteral("onboarding-rest");
const QString kAnswerOn = QStringLiteral("service-answer on");
const QString kAnswerLater = QStringLiteral("service-answer later");
const QString kService = QStringLiteral("service");
const QString kAnswer = QStringLiteral("onboarding-answer ");
// Debian's alternative that names the desktop's chosen terminal.
const QString kTerminal = QStringLiteral("x-terminal-emulator");

// A service that is still starting counts as settled, so neither "on" nor "later" is sent again
// while it starts.
bool settled(StepStatus status) { return status == StepStatus::done || status == StepStatus::working; }

} // namespace

const QList<OnboardingModel::Step>& OnboardingModel::allSteps() {
    static const QList<Step> steps{Step::hello, Step::ready, Step::tryIt, Step::done};
    return steps;
}

std::optional<OnboardingModel::Step> OnboardingModel::stepFrom(int raw) {
    // Only 0 to 3 map to a step, one for each of the four steps.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return Step(raw);
}

OnboardingModel::OnboardingModel(AccountsStore* store, Step step, bool again, Daemon daemon,
                                 std::optional<ServiceFrame> service, std::optional<OnboardingFrame::Tried> tried,
                                 bool silent, Send send, Now now, std::shared_ptr<AccountsClock> timer, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_step(step),
      m_daemon(std::move(daemon)),
      m_service(std::move(service)),
      m_tried(std::move(tried)),
      m_silent(silent),
      m_again(again),
      m_send(send ? std::move(send) : Send([](const QString&) {})),
      m_now(now ? std::move(now) : Now(&QDateTime::currentDateTimeUtc)),
      m_timer(timer ? std::move(timer) : AccountsClock::system()) {
    // The finale clock starts at construction and starts again on entering `done`.
    m_finaleSince = m_now();
}

// Cancelling the hint ends its pending sleep.
OnboardingModel::~OnboardingModel() { cancelHint(); }

void OnboardingModel::setHintAfter(double seconds) {
    // Negative, NaN and infinite values are ignored, and the previous delay stays.
    if (std::isfinite(seconds) && seconds >= 0)
        m_hintAfter = seconds;
}

QString OnboardingModel::say(const QString& french, const QString& english) const {
    // Without a store, the texts come from a presentation that has no page state.
    if (m_store)
        return m_store->text(french, english);
    static const std::optional<AccountsPageState> none;
    return AccountsPresentation(none).text(french, english);
}

StepStatus OnboardingModel::accountsStatus() const {
    return m_store && !m_store->rows().isEmpty() ? StepStatus::done : StepStatus::todo;
}

StepStatus OnboardingModel::daemonStatus() const {
    switch (m_daemon.kind()) {
    case Daemon::Kind::starting:
        return StepStatus::working;
    case Daemon::Kind::started:
        return StepStatus::done;
    case Daemon::Kind::failed:
        return StepStatus::failed;
    case Daemon::Kind::idle:
        break;
    }
    // When idle, only a service frame whose `up` equals true counts as done.
    return m_service && m_service->up == true ? StepStatus::done : StepStatus::todo;
}

StepStatus OnboardingModel::commandStatus() const {
    if (m_installing)
        return StepStatus::working;
    // An installed command wins over an earlier failure, because the failure is tested later.
    if (m_store && m_store->state() && m_store->state()->cli && m_store->state()->cli->state == u"here")
        return StepStatus::done;
    if (m_commandFailure)
        return StepStatus::failed;
    return StepStatus::todo;
}

std::optional<OnboardingModel::Need> OnboardingModel::next() const {
    if (accountsStatus() != StepStatus::done)
        return Need::accounts;
    if (daemonStatus() != StepStatus::done)
        return Need::daemon;
    if (commandStatus() != StepStatus::done)
        return Need::command;
    return std::nullopt;
}

QString OnboardingModel::tryCommand() const {
    const QList<QString> kinds = m_store ? m_store->kinds() : QList<QString>();
    // The user pastes this line into a shell: the engine's kind word goes in quoted.
    const QString kind = nativeShellWord(kinds.isEmpty() ? QStringLiteral("claude") : kinds.first());
    const std::optional<CliWrapperView> cli = m_store && m_store->state() ? m_store->state()->cli : std::nullopt;
    // A command that is installed elsewhere also gets the `ombrix run` prefix, even though
    // `commandStatus` counts only "here" as done.
    const bool installed = cli && (cli->state == u"here" || cli->state == u"elsewhere");
    return installed ? QStringLiteral("ombrix run ") + kind : kind;
}

double OnboardingModel::finaleTime() const {
    // `frozen`, when set, replaces the running clock.
    if (frozen)
        return *frozen;
    // For example, 2500 ms since the finale began gives 2.5.
    return double(m_finaleSince.msecsTo(m_now())) / 1000.0;
}

void OnboardingModel::go(Step step) {
    // Going to the current step does nothing, so `leave` and `enter` never run twice for it.
    if (step == m_step)
        return;
    leave(m_step);
    // The direction is computed from the step numbers before the step changes.
    setForward(raw(m_step) < raw(step));
    setStep(step);
    enter(step);
}

void OnboardingModel::see(const OnboardingFrame& frame) {
    // Only the first try seen during the try step counts.
    if (m_step != Step::tryIt || m_tried || !frame.tried)
        return;
    cancelHint();
    setTried(frame.tried);
    setSilent(false);
    play(Chime::Sound::check);
}

QCoro::Task<> OnboardingModel::startDaemon() {
    if (settled(daemonStatus()))
        co_return;
    // "on" is sent once per model, however often the start is retried after a failure.
    if (!m_saidOn) {
        m_saidOn = true;
        m_send(kAnswerOn);
    }
    setDaemon(Daemon::starting());
    const std::shared_ptr<AccountsAPI> api = m_store ? m_store->api() : nullptr;
    if (!api) {
        setDaemon(
            Daemon::failed(say(QStringLiteral("Ombrix démarre encore."), QStringLiteral("Ombrix is still starting."))));
        co_return;
    }
    // The model may be destroyed while the request is pending. `self` detects this, and `send` is
    // a copy that stays usable.
    const QPointer<OnboardingModel> self(this);
    const Send send = m_send;
    auto request = api->startDaemon();
    const auto reply = co_await std::move(request);
    if (!self) {
        // The window closed meanwhile; the engine still hears that a start was asked.
        send(kService);
        co_return;
    }
    if (!reply)
        setDaemon(Daemon::failed(reply.localizedDescription()));
    else if (reply.value().ok)
        setDaemon(Daemon::started());
    else
        setDaemon(Daemon::failed(reply.value().notice));
    // "service" is sent after the outcome is set, so it goes out whether the start succeeded or
    // failed.
    m_send(kService);
    play(m_daemon.kind() == Daemon::Kind::started ? Chime::Sound::done : Chime::Sound::refused);
}

QCoro::Task<> OnboardingModel::installCommand() {
    // A second request while one is pending, or after the command is installed, is ignored.
    if (m_installing || commandStatus() == StepStatus::done)
        co_return;
    const std::shared_ptr<AccountsAPI> api = m_store ? m_store->api() : nullptr;
    if (!api) {
        setCommandFailure(say(QStringLiteral("Ombrix démarre encore."), QStringLiteral("Ombrix is still starting.")));
        co_return;
    }
    setInstalling(true);
    setCommandFailure(std::nullopt);
    const QPointer<OnboardingModel> self(this);
    const QPointer<AccountsStore> store = m_store;
    auto request = api->installCli();
    const auto reply = co_await std::move(request);
    // The store outlives the window: an installed command reaches it even when the window closed meanwhile.
    if (reply && reply.value().ok && store && store->state()) {
        AccountsPageState page = *store->state();
        page.cli = reply.value().cli;
        page.cliCommand = reply.value().cliCommand;
        store->setState(std::move(page));
    }
    // The failure and the sound belong to the window, so they are skipped once it is gone.
    if (!self)
        co_return;
    if (!reply)
        setCommandFailure(reply.localizedDescription());
    else if (!reply.value().ok)
        setCommandFailure(say(QStringLiteral("L’installation a échoué."), QStringLiteral("The install failed.")));
    // `installing` is cleared only after the failure is set, so the status passes straight from
    // working to its result.
    setInstalling(false);
    play(m_commandFailure ? Chime::Sound::refused : Chime::Sound::done);
}

void OnboardingModel::finish() {
    end(QStringLiteral("finished"));
    // Closing the window resets `close` while it runs: call a copy.
    const Action closing = close;
    closing();
}

void OnboardingModel::dismissed() {
    // A skip after the end sends nothing. Otherwise the current step is left first, so its own
    // words go out before the answer.
    if (m_ended)
        return;
    leave(m_step);
    end(QStringLiteral("skipped"));
}

void OnboardingModel::openDefaultTerminal() {
    // With no terminal found, nothing happens.
    const QString program = QStandardPaths::findExecutable(kTerminal);
    if (program.isEmpty())
        return;
    QProcess::startDetached(program, {});
}

void OnboardingModel::leave(Step step) {
    switch (step) {
    case Step::tryIt:
        cancelHint();
        // "rest" is sent only when nothing was tried.
        if (!m_tried)
            m_send(kRest);
        break;
    case Step::ready:
        sayLater();
        break;
    case Step::hello:
    case Step::done:
        break;
    }
}

void OnboardingModel::enter(Step step) {
    switch (step) {
    case Step::tryIt:
        // Entering the try step clears any earlier try, so a new one is watched for.
        setTried(std::nullopt);
        setSilent(false);
        m_send(kWatch);
        startHint();
        break;
    case Step::done:
        setFinaleSince(m_now());
        play(Chime::Sound::hooray);
        break;
    case Step::hello:
    case Step::ready:
        break;
    }
}

void OnboardingModel::end(const QString& reason) {
    // The end runs once. The answer goes only on a first run, not when the welcome is shown again.
    if (m_ended)
        return;
    m_ended = true;
    sayLater();
    if (!m_again)
        m_send(kAnswer + reason);
}

// "Later" is said once, and only while the service neither runs nor starts.
void OnboardingModel::sayLater() {
    if (m_saidLater || settled(daemonStatus()))
        return;
    m_saidLater = true;
    m_send(kAnswerLater);
}

void OnboardingModel::startHint() {
    // A new hint cancels any pending one, so only the latest timer can mark the step silent.
    cancelHint();
    const CancelToken token = CancelToken::create();
    m_hint = token;
    hint(token);
}

void OnboardingModel::cancelHint() {
    if (m_hint)
        m_hint->cancel();
    m_hint.reset();
}

QCoro::Task<> OnboardingModel::hint(CancelToken cancel) {
    const QPointer<OnboardingModel> self(this);
    const std::shared_ptr<AccountsClock> timer = m_timer;
    // For example, 2.5 seconds gives 2500 ms.
    const auto delay = std::chrono::milliseconds(qint64(std::llround(m_hintAfter * 1000)));
    auto sleeping = timer->sleep(delay, cancel);
    const bool elapsed = co_await std::move(sleeping);
    if (!elapsed || cancel.isCancelled() || !self)
        co_return;
    // The step is silenced only if it is still the try step and nothing has been tried.
    if (m_step == Step::tryIt && !m_tried)
        setSilent(true);
}

// The setters emit their signals even when the value is unchanged.
void OnboardingModel::setService(std::optional<ServiceFrame> service) {
    m_service = std::move(service);
    emit serviceChanged();
    emit changed();
}

void OnboardingModel::setStep(Step step) {
    m_step = step;
    emit stepChanged();
    emit changed();
}

void OnboardingModel::setForward(bool forward) {
    m_forward = forward;
    emit forwardChanged();
    emit changed();
}

void OnboardingModel::setDaemon(Daemon daemon) {
    m_daemon = std::move(daemon);
    emit daemonChanged();
    emit changed();
}

void OnboardingModel::setInstalling(bool installing) {
    m_installing = installing;
    emit installingChanged();
    emit changed();
}

void OnboardingModel::setCommandFailure(std::optional<QString> failure) {
    m_commandFailure = std::move(failure);
    emit commandFailureChanged();
    emit changed();
}

void OnboardingModel::setTried(std::optional<OnboardingFrame::Tried> tried) {
    m_tried = std::move(tried);
    emit triedChanged();
    emit changed();
}

void OnboardingModel::setSilent(bool silent) {
    m_silent = silent;
    emit silentChanged();
    emit changed();
}

void OnboardingModel::setFinaleSince(QDateTime since) {
    m_finaleSince = std::move(since);
    emit finaleSinceChanged();
    emit changed();
}

} // namespace ombrix
