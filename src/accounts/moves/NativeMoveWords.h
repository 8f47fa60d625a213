#pragma once

#include "accounts/records/AccountsMoveState.h"

#include <QString>

#include <optional>

namespace ombrix {

class AccountsStore;

// What a move says about itself: the notice at its end, the title and symbol of its result. French or English by
// the store's language; the three fallbacks are English in every language.
class NativeMoveWords {
public:
    NativeMoveWords() = delete;

    static QString refused() { return QStringLiteral("Move refused"); }
    static QString statusUnavailable() { return QStringLiteral("Move status unavailable"); }
    static QString failed() { return QStringLiteral("Move failed"); }

    // A result that did not come through: stopped, or handed off without the new conversation starting.
    static bool failed(const AccountsMoveResult& result);

    struct Notice {
        QString text;
        bool error = false;
        friend bool operator==(const Notice&, const Notice&) = default;
    };
    // The notice of a move followed to its end, by its last state: the error phase's text, the result's verdict, or
    // nothing for an ended state without a result.
    static std::optional<Notice> endNotice(const std::optional<AccountsMoveState>& state, const AccountsStore& store);

    // The title of a finished move; the machine is masked as the store masks addresses.
    static QString resultTitle(const AccountsMoveResult& result, const AccountsStore& store);
    // "exclamationmark.circle" for a stopped move, "clock" for one ordered, "checkmark.circle" for the rest (a
    // failed hand-off included).
    static QString resultSymbol(const AccountsMoveResult& result);
};

} // namespace ombrix
