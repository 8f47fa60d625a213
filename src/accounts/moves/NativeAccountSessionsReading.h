#pragma once

#include "accounts/moves/NativeResumeRequest.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

class AccountsStore;

// What an account page shows of the account's resting conversations: nothing before the service has answered or
// for an account it did not list; otherwise a header, the shared-history note and one row per conversation with
// what can be done from here. Shown texts are masked as the store masks addresses; the requests carry the
// conversation's own text.
struct NativeAccountSessionsReading {
    struct Row {
        QString kind;
        QString sid;
        QString title;
        std::optional<QString> machine; // where the conversation is, when it was handed to another computer
        std::optional<QString> pending; // "Move pending": a hand-off under way, nothing to offer
        std::optional<QString> bringBack;
        std::optional<QString> copyResume;
        std::optional<QString> resumeLine; // what "Copy resume command" copies
        std::optional<QString> resumeOn;
        QString requestTitle;        // the conversation's own title, or its sid: never masked
        std::optional<QString> from; // the computer it is brought back from

        // What "Resume on…" or "Bring back here…" hands to the store.
        NativeResumeRequest request() const { return NativeResumeRequest(kind, sid, requestTitle, from); }
        friend bool operator==(const Row&, const Row&) = default;
    };

    QString heading;
    QString count; // as the service counts, not the rows listed
    std::optional<QString> sharedNote;
    QList<Row> rows;

    static std::optional<NativeAccountSessionsReading> of(const AccountsStore& store, const QString& accountId);
    friend bool operator==(const NativeAccountSessionsReading&, const NativeAccountSessionsReading&) = default;
};

} // namespace ombrix
