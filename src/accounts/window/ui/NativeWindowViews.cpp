/*
 * Puts the four factories the accounts window calls for its own screens into its slots: the
 * account page, the settings page, the rename sheet and the usage details. The wait-alert list is
 * moved into the preferences lambda once and copied into each settings page it creates, since the
 * page takes its list by value.
 */
#include "accounts/window/ui/NativeWindowViews.h"

#include "accounts/window/ui/NativeAccountPage.h"
#include "accounts/window/ui/NativeRenameSheet.h"
#include "accounts/window/ui/NativeSettingsPage.h"
#include "accounts/window/ui/NativeUsageDetails.h"

namespace ombrix {

void fillWindowViews(NativeAccountsSlots& views, QList<int> waitAlerts) {
    views.accountPage = [](NativeAccountsRoot& root, const QString& id) { return new NativeAccountPage(root, id); };
    views.preferences = [alerts = std::move(waitAlerts)](NativeAccountsRoot& root) {
        return new NativeSettingsPage(root, alerts);
    };
    views.renameSheet = [](AccountsStore& store, const AccountView& account, QWidget* parent) -> QDialog* {
        return new NativeRenameSheet(store, account, parent);
    };
    views.usageDetails = [](AccountsStore& store, bool embedded) -> NativeUsagePane* {
        return new NativeUsageDetails(store, embedded);
    };
}

} // namespace ombrix
