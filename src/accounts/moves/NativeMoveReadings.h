#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace ombrix {

class AccountsStore;
class NativeMoveOperation;

// What the progress view shows of one move, top to bottom, worded in the store's language with every text from the
// engine masked as the store masks addresses. The view only draws it.
struct NativeMoveProgressReading {
    enum class Body {
        starting, // the start request is still out: a lone spinner
        nothing,  // the error stands alone (a refused start, a lost move), or an ended state without a result
        running,  // the spinner with "Moving…", the current step and the earlier ones
        failed,   // the engine's error phase
        result,   // the result with its details and follow-up actions
    };

    std::optional<QString> error; // the operation's last failure, above everything else
    Body body = Body::nothing;

    // running
    QString moving;
    std::optional<QString> step; // the current step
    QString closeHint;
    QString previousTitle;
    QList<QString> previousSteps; // every step but the current one, oldest first

    // failed
    QString failure;

    // result
    QString title;
    QString symbol;
    bool resultFailed = false;
    std::optional<QString> orderedNote;
    std::optional<QString> problem; // the result's detail, else its start error
    std::optional<QString> destination;
    std::optional<QString> viewConversations; // the button's title, when the page offers the fleet
    std::optional<QString> cwd;
    std::optional<QString> warning;
    std::optional<QString> copyCommand; // the button's title, when the result has a next command
    std::optional<QString> next;        // that command, exactly as it will be copied

    static NativeMoveProgressReading of(const NativeMoveOperation& operation, const AccountsStore& store);
    friend bool operator==(const NativeMoveProgressReading&, const NativeMoveProgressReading&) = default;
};

// What a row of the follow-up list shows of one move.
struct NativeMoveReturnReading {
    bool spinner = false; // in place of the symbol, while the move runs
    QString symbol;
    QString title;  // "Move: " and the conversation's title
    QString action; // "View progress" or "View result"

    // Nothing for a move the user has reviewed.
    static std::optional<NativeMoveReturnReading> of(const NativeMoveOperation& operation, const AccountsStore& store);
    friend bool operator==(const NativeMoveReturnReading&, const NativeMoveReturnReading&) = default;
};

} // namespace ombrix
