#pragma once

#include "accounts/records/AccountsPageState.h"
#include "accounts/service/AccountsPresentation.h"

#include <QString>

#include <optional>

namespace ombrix {

// What one agent kind's card on the home page shows, read at `now` (epoch ms).
struct NativeAgentCardReading {
    struct Meter {
        double value = 0;       // the remaining share, unclamped
        bool exhausted = false; // no free account: drawn orange instead of the accent
        QString label;
        QString tooltip;
        friend bool operator==(const Meter&, const Meter&) = default;
    };

    QString kind;
    QString symbol;
    bool brandTint = false; // the kind's own colour instead of the secondary style
    QString name;
    QString sessions; // the running sessions, counted with the same words in both languages
    QString headline;
    QString detail;
    std::optional<QString> caption;
    QString coverage;
    std::optional<Meter> meter;

    static NativeAgentCardReading of(const std::optional<AccountsPageState>& state,
                                     const AccountsPresentation& presentation, const QString& kind, double now);

    friend bool operator==(const NativeAgentCardReading&, const NativeAgentCardReading&) = default;
};

} // namespace ombrix
