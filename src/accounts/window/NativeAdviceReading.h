#pragma once

#include "accounts/service/AccountsGesture.h"
#include "accounts/service/AccountsPresentation.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// What the suggested-move card of an agent page says, read at `now` (epoch ms).
struct NativeAdviceReading {
    QString title;
    std::optional<QString> benefit;
    QString button;
    QString disclosure; // the label of the collapsed reasoning
    QList<QString> details;

    static NativeAdviceReading of(const AccountsPresentation& presentation, const AccountsGesture& gesture, double now);

    friend bool operator==(const NativeAdviceReading&, const NativeAdviceReading&) = default;
};

} // namespace ombrix
