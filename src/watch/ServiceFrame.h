#pragma once

#include "foundation/RecordCodec.h"

#include <QString>

#include <optional>

namespace ombrix {

// The state of the keep-alive service that keeps agent sessions alive after their terminal closes.
struct ServiceFrame {
    std::optional<bool> up; // absent when the engine does not know
    bool installed = false;
    std::optional<QString> answer; // the user's answer to the offer, as the engine records it ("on", "later")
    bool ask = false;
    OMBRIX_RECORD(ServiceFrame, up, installed, answer, ask)

    // Known to be down; an unknown state is not off.
    bool off() const { return up.has_value() && !*up; }
};

// The wording of the keep-alive service in the menu.
struct FirstRunWords {
    static QString menuTitle(bool french);
};

} // namespace ombrix
