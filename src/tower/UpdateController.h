#pragma once

#include "tower/UpdateRowState.h"

#include <QStringList>

#include <functional>

namespace ombrix {

// What the tower menu needs of the application's self-update controller: the state its update row shows, every
// title that row can show (to size the menu), a change callback the menu replaces at each build, and a check for
// a newer version. Main thread only.
class UpdateController {
public:
    virtual ~UpdateController() = default;

    virtual UpdateRowState state() const = 0;
    virtual QStringList titles() const = 0;
    // Called whenever the state changes; setting it replaces the previous one.
    virtual void setChanged(std::function<void()> changed) = 0;
    // Starts a check; with `asked` true the user hears of its outcome.
    virtual void check(bool asked) = 0;
};

} // namespace ombrix
