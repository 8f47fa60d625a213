#pragma once

#include "accounts/records/AccountView.h"

namespace ombrix {

// The account whose label the rename sheet edits; the sheet is told apart by the account's id.
struct NativeRename {
    AccountView account;

    QString id() const { return account.id; }
};

} // namespace ombrix
