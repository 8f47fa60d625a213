#pragma once

#include <QString>

#include <optional>

namespace ombrix {

// What one row of the tower menu shows.
struct MenuRowContent {
    enum class Accessory { none, spinner, done, dot };

    struct Gauge {
        enum class Tone { calm, soon, out };
        double share = 0; // the filled fraction, meaningful from 0 to 1
        Tone tone = Tone::calm;
        bool operator==(const Gauge&) const = default;
    };

    QString title;
    std::optional<QString> detail;
    bool checked = false;
    bool enabled = true;
    Accessory accessory = Accessory::none;
    bool header = false; // pixel-font title, never highlighted, not clickable
    int indent = 0;      // each level moves the title 12 points right
    std::optional<Gauge> gauge;

    bool operator==(const MenuRowContent&) const = default;
};

} // namespace ombrix
