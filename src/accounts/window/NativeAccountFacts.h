#pragma once

#include "accounts/records/AccountView.h"
#include "accounts/service/AccountsPresentation.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// The facts under an account page's Details, top to bottom: the reading state, the pace estimate, the readings'
// times and origin, the folder, models, unavailable measurements, credits, provider and own measurements, the other
// connections to the same account, the failure's message and the service's notices. Every value that may hold an
// address is masked; the folder path to copy and the ids to open are kept as they are.
struct NativeAccountFacts {
    struct Item {
        enum class Kind {
            status,     // the reading-state caption, semibold
            fact,       // a label over its value
            folder,     // the fact "Folder" with its "Copy path" button
            rule,       // a hairline
            heading,    // "Connections to the same account"
            connection, // a button that opens another account's page
            primary,    // "Open the primary account"
            failure,    // the last failure's message, orange
            notice,     // one of the service's notices
        };
        Kind kind = Kind::fact;
        QString label;  // the fact's label, or the text of a status, heading, failure, notice or button
        QString value;  // the fact's value as shown, "Not reported" when there is none
        QString copy;   // the folder path as stored, for "Copy path"
        QString button; // "Copy path"
        QString id;     // the account a connection or the primary button opens
        friend bool operator==(const Item&, const Item&) = default;
    };

    QList<Item> items;

    static NativeAccountFacts of(const AccountsPresentation& presentation,
                                 const std::optional<AccountsPageState>& state, const AccountView& account, double now);
};

} // namespace ombrix
