#pragma once

#include "design/ui/MenuRow.h"
#include "tower/UpdateRowState.h"

#include <functional>
#include <memory>
#include <optional>

namespace ombrix {

// The tower menu's row for the application's own updates: "Check for Updates…" when idle, a spinner while checking
// or installing, a dot when an update is on offer, a done mark when it is done. Once the busy state is on screen it
// stays for at least a second; a change asked for sooner is applied when the second is over.
class UpdateRow : public MenuRow {
    Q_OBJECT
public:
    using State = UpdateRowState;

    // With the steady clock and the event loop's timers unless others are given.
    UpdateRow(State state, qreal width, UpdateRowPacer::Clock clock = {}, UpdateRowPacer::Schedule schedule = {},
              QWidget* parent = nullptr);
    ~UpdateRow() override;

    // The state on screen.
    const State& state() const { return m_pacer->state(); }
    // Asks the row to show a state.
    void setState(State state) { m_pacer->request(std::move(state)); }
    // Whether a change waits for the busy state's second to end.
    bool held() const { return m_pacer->pending(); }

    // Called after each change that reaches the screen.
    std::function<void(const State&)> onChange;

private:
    std::unique_ptr<UpdateRowPacer> m_pacer;
};

} // namespace ombrix
