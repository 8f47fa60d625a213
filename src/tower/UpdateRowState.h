#pragma once

#include "design/MenuRowContent.h"

#include <QObject>
#include <QString>

#include <functional>
#include <limits>
#include <memory>

namespace ombrix {

// What the tower menu's update row shows: one of five cases, each with its text.
struct UpdateRowState {
    enum class Case {
        action, // something the user can start, such as a check
        offer,  // an update is on offer
        busy,   // checking or installing
        done,   // the work is finished
        said,   // a result to read, nothing to do
    };

    Case kind = Case::said;
    QString title;

    static UpdateRowState action(QString title) { return {Case::action, std::move(title)}; }
    static UpdateRowState offer(QString title) { return {Case::offer, std::move(title)}; }
    static UpdateRowState busyWith(QString title) { return {Case::busy, std::move(title)}; }
    static UpdateRowState done(QString title) { return {Case::done, std::move(title)}; }
    static UpdateRowState said(QString title) { return {Case::said, std::move(title)}; }

    bool busy() const { return kind == Case::busy; }
    // The row: enabled for an action or an offer; a dot for an offer, a spinner while busy, a done mark when done.
    MenuRowContent content() const;
    // "action: ", "offer: ", "busy: ", "done: " or "said: ", then the title.
    QString description() const;

    friend bool operator==(const UpdateRowState&, const UpdateRowState&) = default;
};

// Keeps a busy state on screen for at least one second, so that a quick check does not flash a spinner: a change
// asked for sooner waits for the end of that second, and only the last change asked meanwhile is shown.
class UpdateRowPacer {
public:
    using State = UpdateRowState;
    // Seconds on a steady clock.
    using Clock = std::function<double()>;
    // Starts a one-shot wait that calls `fire` after `seconds`, also while a menu is open; answers the function
    // that cancels it.
    using Schedule = std::function<std::function<void()>(double seconds, std::function<void()> fire)>;
    // Puts a state on screen.
    using Show = std::function<void(const State&)>;

    static constexpr double kBusyHold = 1.0;

    // The process's steady clock.
    static Clock steadyClock();
    // Waits on the event loop with a precise single-shot timer owned by `owner`, which also fires while a menu runs
    // its own event loop; the wait ends with its owner.
    static Schedule timers(QObject* owner);

    UpdateRowPacer(State initial, Clock clock, Schedule schedule, Show show);
    ~UpdateRowPacer();
    UpdateRowPacer(const UpdateRowPacer&) = delete;
    UpdateRowPacer& operator=(const UpdateRowPacer&) = delete;

    // The state on screen.
    const State& state() const { return m_shown; }
    // Asks for a state: shown at once, or held back until the busy state has had its second.
    void request(State state);
    bool pending() const { return bool(m_cancelLater); }

private:
    void cancelLater();

    State m_shown;
    // A row made busy starts as if its busy state had been on screen for ever: the second counts only from a
    // busy state written to an existing row.
    double m_busySince = -std::numeric_limits<double>::infinity();
    Clock m_clock;
    Schedule m_schedule;
    Show m_show;
    std::function<void()> m_cancelLater;
    // Held weakly by a pending wait, which does nothing once the pacer is gone.
    std::shared_ptr<UpdateRowPacer*> m_self;
};

} // namespace ombrix
