/*
 * Builds the update row around a pacer it owns: the row first shows the given state's content, and
 * each state the pacer later releases is drawn and then reported through onChange.
 */
#include "tower/ui/UpdateRow.h"

namespace ombrix {

UpdateRow::UpdateRow(State state, qreal width, UpdateRowPacer::Clock clock, UpdateRowPacer::Schedule schedule,
                     QWidget* parent)
    : MenuRow(state.content(), width, parent) {
    if (!clock)
        clock = UpdateRowPacer::steadyClock();
    if (!schedule)
        schedule = UpdateRowPacer::timers(this);
    // Content is set before onChange runs, so a listener already finds the new content drawn.
    m_pacer = std::make_unique<UpdateRowPacer>(std::move(state), std::move(clock), std::move(schedule),
                                               [this](const State& shown) {
                                                   setContent(shown.content());
                                                   if (onChange)
                                                       onChange(shown);
                                               });
}

UpdateRow::~UpdateRow() = default;

} // namespace ombrix
