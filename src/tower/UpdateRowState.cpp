/*
 * Maps an update row state to its menu row and its debug text, and paces what the row shows.
 * `request` compares the clock with m_busySince: a change away from busy asked before kBusyHold
 * has passed is deferred through the Schedule callback, and every later request cancels the
 * pending one first, so only the last ask is shown. m_self, a shared pointer to the pacer, lets a
 * deferred callback find out that the pacer was destroyed.
 */
#include "tower/UpdateRowState.h"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace ombrix {

MenuRowContent UpdateRowState::content() const {
    MenuRowContent content;
    content.title = title;
    // Rows start from MenuRowContent's defaults; busy, done and said rows are disabled.
    switch (kind) {
    case Case::action:
        break;
    case Case::offer:
        content.accessory = MenuRowContent::Accessory::dot;
        break;
    case Case::busy:
        content.enabled = false;
        content.accessory = MenuRowContent::Accessory::spinner;
        break;
    case Case::done:
        content.enabled = false;
        content.accessory = MenuRowContent::Accessory::done;
        break;
    case Case::said:
        content.enabled = false;
        break;
    }
    return content;
}

QString UpdateRowState::description() const {
    switch (kind) {
    case Case::action:
        return QStringLiteral("action: ") + title;
    case Case::offer:
        return QStringLiteral("offer: ") + title;
    case Case::busy:
        return QStringLiteral("busy: ") + title;
    case Case::done:
        return QStringLiteral("done: ") + title;
    case Case::said:
        // Said falls through to the return below, which also answers any value outside the enum.
        break;
    }
    return QStringLiteral("said: ") + title;
}

UpdateRowPacer::Clock UpdateRowPacer::steadyClock() {
    // Seconds from steady_clock's epoch; only differences between readings mean anything.
    return [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
}

UpdateRowPacer::Schedule UpdateRowPacer::timers(QObject* owner) {
    QPointer<QObject> context(owner);
    return [context](double seconds, std::function<void()> fire) -> std::function<void()> {
        // An owner already gone gets no timer and an empty cancel function.
        if (!context)
            return {};
        auto* timer = new QTimer(context);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, fire = std::move(fire)] {
            // Deletion is queued before `fire` runs, so `fire` may start another wait.
            timer->deleteLater();
            fire();
        });
        // Rounded up, e.g. 0.3004 s waits 301 ms, so rounding never shortens the hold.
        timer->start(int(std::ceil(seconds * 1000)));
        // Cancelling after the timer fired or its owner went does nothing, through the QPointer.
        return [weak = QPointer<QTimer>(timer)] {
            if (!weak)
                return;
            weak->stop();
            weak->deleteLater();
        };
    };
}

UpdateRowPacer::UpdateRowPacer(State initial, Clock clock, Schedule schedule, Show show)
    : m_shown(std::move(initial)),
      m_clock(std::move(clock)),
      m_schedule(std::move(schedule)),
      m_show(std::move(show)),
      m_self(std::make_shared<UpdateRowPacer*>(this)) {}

// A pending wait is cancelled; m_self then goes with the pacer, so a callback already queued finds
// nothing to lock.
UpdateRowPacer::~UpdateRowPacer() { cancelLater(); }

void UpdateRowPacer::cancelLater() {
    // The slot is cleared before the call, so a cancel function runs at most once.
    if (auto cancel = std::exchange(m_cancelLater, {}))
        cancel();
}

void UpdateRowPacer::request(State state) {
    cancelLater();
    const double now = m_clock();
    // E.g. busy shown at 10.0 and done asked at 10.4: left is 0.6, so done waits 0.6 s; with
    // m_busySince at minus infinity, left is negative and nothing waits.
    const double left = kBusyHold - (now - m_busySince);
    if (m_shown.busy() && !state.busy() && left > 0) {
        std::weak_ptr<UpdateRowPacer*> self = m_self;
        m_cancelLater = m_schedule(left, [self, state] {
            if (const auto pacer = self.lock()) {
                // The wait has ended: forget it before asking again, so the ask does not cancel itself.
                (*pacer)->m_cancelLater = {};
                (*pacer)->request(state);
            }
        });
        return;
    }
    // The hold starts only on entering busy; a busy replacing a busy keeps the first start time.
    if (!m_shown.busy() && state.busy())
        m_busySince = now;
    m_shown = std::move(state);
    m_show(m_shown);
}

} // namespace ombrix
