#pragma once

#include "foundation/RecordCodec.h"

#include <QString>

#include <optional>

namespace ombrix {

// The engine's word on the welcome: whether to show it and what it saw while watching for a first session.
struct OnboardingFrame {
    // The first session the engine saw while watching.
    struct Tried {
        QString agent;
        std::optional<QString> where;
        OMBRIX_RECORD(Tried, agent, where)
    };

    std::optional<QString> answer; // only its presence matters: the welcome was answered before
    bool show = false;
    bool watching = false;
    std::optional<Tried> tried;
    OMBRIX_RECORD(OnboardingFrame, answer, show, watching, tried)
};

// Lets a frame open the welcome window by itself once per run.
struct OnboardingGate {
    bool opened = false;

    bool opens(const OnboardingFrame& frame) {
        if (!frame.show || opened)
            return false;
        opened = true;
        return true;
    }
};

} // namespace ombrix
