#pragma once

#include <optional>
#include <string>

namespace ombrix {

// A launch's first question to a running instance, asked with the bus library alone (no Qt, no application object):
// the open call of the instance bus (`InstanceBus`), posted to whoever owns the name, without starting a service.
// `asked`: an owner took the call or refused it (it runs all the same), or stayed silent past the bound, so this
// launch ends; `nobody`: no owner, or no bus, so this launch goes on to claim the name, which alone decides.
class BusHandOver {
public:
    enum class Answer { asked, nobody };

    // `object` is the launching bundle's identifier (empty when it has none); `address` names the bus, the session
    // bus when absent.
    static Answer ask(const std::string& object, const std::optional<std::string>& address = std::nullopt);
};

} // namespace ombrix
