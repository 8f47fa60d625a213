#include "accounts/service/AccountsStore.h"

namespace ombrix {

AccountsStore::AccountsStore(QObject* parent) : AccountsStore(AccountsClock::system(), {}, {}, parent) {}

AccountsStore::AccountsStore(std::shared_ptr<AccountsClock> clock, ChimePlay play, std::function<bool()> keyPress,
                             QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_play(std::move(play)), m_keyPress(std::move(keyPress)) {
    if (!m_play)
        m_play = [](Chime::Sound) {};
    if (!m_keyPress)
        m_keyPress = [] { return false; };
}

AccountsStore::~AccountsStore() {
    // First end the store's life, so that every wait this destructor ends finds the store gone when it resumes.
    m_life.end();
    if (m_polling)
        m_polling->cancel();
    if (m_noticeTask)
        m_noticeTask->cancel();
    if (m_recentTask)
        m_recentTask->cancel();
}

void AccountsStore::setState(std::optional<AccountsPageState> state) {
    m_state = std::move(state);
    emit stateChanged();
}

void AccountsStore::setNotice(std::optional<AccountsNotice> notice) {
    m_notice = std::move(notice);
    emit noticeChanged();
}

void AccountsStore::setLoading(bool loading) {
    m_loading = loading;
    emit loadingChanged();
}

void AccountsStore::setBusy(bool busy) {
    m_busy = busy;
    emit busyChanged();
}

void AccountsStore::setContentHeight(std::optional<double> height) {
    m_contentHeight = height;
    emit contentHeightChanged();
}

void AccountsStore::setAsleep(std::optional<AccountsSessionsView> sessions) {
    m_asleep = std::move(sessions);
    emit asleepChanged();
}

void AccountsStore::setResume(std::shared_ptr<NativeResumeRequest> resume) {
    m_resume = std::move(resume);
    emit resumeChanged();
}

void AccountsStore::setRecentAccountID(std::optional<QString> id) {
    m_recentAccountID = std::move(id);
    emit recentAccountIDChanged();
}

void AccountsStore::setMoveOperations(QMap<QString, std::shared_ptr<NativeMoveOperation>> operations) {
    m_moveOperations = std::move(operations);
    emit moveOperationsChanged();
}

void AccountsStore::recordWaitAlert(std::optional<qint64> minutes) {
    m_waitAlert = minutes;
    emit waitAlertChanged();
}

void AccountsStore::setEngineStopped(bool stopped) {
    if (m_engineStopped == stopped)
        return;
    m_engineStopped = stopped;
    emit engineStoppedChanged();
}

void AccountsStore::setSendWaitAlert(SendWaitAlert hook) {
    m_sendWaitAlert = hook ? std::move(hook) : SendWaitAlert([](qint64) {});
}

void AccountsStore::setShowWelcome(ShowWelcome hook) {
    m_showWelcome = hook ? std::move(hook) : ShowWelcome([] {});
}

bool AccountsStore::french() const { return presentation().french(); }

void AccountsStore::attach(std::shared_ptr<AccountsAPI> api) {
    ++m_generation;
    m_api = std::move(api);
    // A store that shows and lost its client while it was away starts polling the new one.
    if (m_visible && !m_polling)
        setVisible(true);
    else
        load();
}

void AccountsStore::detach() {
    ++m_generation; // a load still waiting finds the page owned by someone else and drops its answer
    m_api.reset();
    if (m_polling) {
        m_polling->cancel();
        m_polling.reset();
    }
    setLoading(false);
}

QCoro::Task<> AccountsStore::load(CancelToken cancel) {
    if (!m_api || m_busy)
        co_return;
    const qint64 generation = ++m_generation;
    setLoading(!m_state.has_value());
    const auto api = m_api;
    const Life alive = life();
    auto answer = co_await api->state(cancel);
    if (alive.expired())
        co_return;
    if (m_generation != generation)
        co_return; // a later load, an action or a new client owns the page now
    if (cancel.isCancelled()) {
        setLoading(false);
        co_return;
    }
    if (!answer) {
        show(answer.localizedDescription(), true);
    } else {
        setState(std::move(answer).value());
        afterLoad();
    }
    if (m_generation == generation)
        setLoading(false);
}

QCoro::Task<> AccountsStore::loadSessions(CancelToken cancel) {
    if (!m_api)
        co_return;
    const auto api = m_api;
    const Life alive = life();
    auto answer = co_await api->sessions(cancel);
    if (alive.expired())
        co_return;
    if (answer) {
        if (!cancel.isCancelled())
            setAsleep(std::move(answer).value());
        co_return;
    }
    // A load given up because the popover closed is no failure the user should read about.
    if (m_asleep || answer.isCancelled() || cancel.isCancelled())
        co_return;
    show(answer.localizedDescription(), true);
}

void AccountsStore::setVisible(bool visible) {
    m_visible = visible;
    if (m_polling) {
        m_polling->cancel();
        m_polling.reset();
    }
    if (!visible)
        return;
    m_polling = CancelToken::create();
    poll(*m_polling);
}

QCoro::Task<> AccountsStore::poll(CancelToken cancel) {
    const Life alive = life();
    co_await load(cancel);
    if (alive.expired() || cancel.isCancelled())
        co_return;
    co_await loadSessions(cancel);
    if (alive.expired())
        co_return;
    // The clock is held by the task: a wait it is in must not lose its clock with the store.
    const auto clock = m_clock;
    while (!cancel.isCancelled()) {
        if (!co_await clock->sleep(kPollInterval, cancel) || alive.expired())
            co_return;
        if (m_busy)
            continue;
        co_await load(cancel);
        if (alive.expired())
            co_return;
    }
}

void AccountsStore::show(const QString& text, bool error) {
    if (m_noticeTask) {
        m_noticeTask->cancel();
        m_noticeTask.reset();
    }
    AccountsNotice notice(text, error);
    const QUuid id = notice.id;
    setNotice(std::move(notice));
    if (error)
        return;
    m_noticeTask = CancelToken::create();
    clearNoticeLater(id, *m_noticeTask);
}

QCoro::Task<> AccountsStore::clearNoticeLater(QUuid id, CancelToken cancel) {
    const Life alive = life();
    const auto clock = m_clock;
    if (!co_await clock->sleep(kNoticeLife, cancel) || alive.expired())
        co_return;
    // The notice may have been replaced or dismissed meanwhile; only the one this task was made for goes.
    if (m_notice && m_notice->id == id)
        setNotice(std::nullopt);
}

void AccountsStore::seedDesign(AccountsPageState state, std::shared_ptr<AccountsAPI> api) {
    setState(std::move(state));
    m_api = std::move(api);
}

} // namespace ombrix
