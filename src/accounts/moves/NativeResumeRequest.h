#pragma once

#include <QString>

#include <optional>

namespace ombrix {

// One conversation to move: to another computer or account, or back here from the computer that holds it now.
// Only `from` may change after it is made.
struct NativeResumeRequest {
    NativeResumeRequest(QString kind, QString sid, QString title, std::optional<QString> from = std::nullopt)
        : kind(std::move(kind)), sid(std::move(sid)), title(std::move(title)), from(std::move(from)) {}

    const QString kind;
    const QString sid;
    const QString title;         // shown through the store's `display`
    std::optional<QString> from; // the computer that holds the conversation, for a bring-back

    // kind:sid:from, with an empty `from` when there is none. Every forward move of one conversation shares this
    // key whatever its destination; a bring-back has one per source computer.
    QString id() const { return kind + u':' + sid + u':' + from.value_or(QString()); }

    // Requests are told apart by their identity alone: two titles of one conversation are one request.
    friend bool operator==(const NativeResumeRequest& a, const NativeResumeRequest& b) { return a.id() == b.id(); }
};

} // namespace ombrix
