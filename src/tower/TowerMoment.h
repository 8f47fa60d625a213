#pragma once

#include <QString>

#include <optional>

namespace ombrix {

// A change of an agent kind's tone worth telling the user.
struct TowerMoment {
    QString kind;
    QString label;
    QString tone; // "out", "back" or "soon"
    // Epoch ms: for "out" the kind's return time, for "soon" its wall, for "back" absent.
    std::optional<double> at;

    friend bool operator==(const TowerMoment&, const TowerMoment&) = default;
};

} // namespace ombrix
