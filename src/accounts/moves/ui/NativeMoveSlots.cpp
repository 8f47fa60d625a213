/*
 * Fills the accounts window's slot table with factories for the moves and secondary screens. Each
 * slot is a lambda that builds its page, list, panel or request only when the window calls it. The
 * fleet's secondary page gets its own maker for resume requests that also name the computer they
 * come from. The resume sheet slot yields no dialog when it is given no request.
 */
#include "accounts/moves/ui/NativeMoveSlots.h"

#include "accounts/moves/ui/NativeAccountSessionsView.h"
#include "accounts/moves/ui/NativeMoveFollowUp.h"
#include "accounts/moves/ui/NativeResumeView.h"
#include "accounts/secondary/ui/NativeSecondaryView.h"

namespace ombrix {

void NativeMoveSlots::fill(NativeAccountsSlots& views) {
    views.secondary = [](AccountsStore& store) -> NativePage* {
        // The fleet brings a conversation here from the computer that holds it.
        NativeFleetFlow::ResumeMaker resume = [](const QString& kind, const QString& sid, const QString& title,
                                                 const QString& from) {
            return std::make_shared<NativeResumeRequest>(kind, sid, title, from);
        };
        return new NativeSecondaryView(store, std::move(resume));
    };
    views.moveFollowUp = [](AccountsStore& store) -> QWidget* { return new NativeMoveFollowUp(store); };
    views.accountSessions = [](AccountsStore& store, const QString& accountId) -> QWidget* {
        return new NativeAccountSessionsView(store, accountId);
    };
    // Requests made through this slot carry no source computer, unlike the fleet's maker above.
    views.resumeRequest = [](const QString& kind, const QString& sid, const QString& title) {
        return std::make_shared<NativeResumeRequest>(kind, sid, title);
    };
    views.resumeSheet = [](AccountsStore& store, std::shared_ptr<NativeResumeRequest> request,
                           QWidget* parent) -> QDialog* {
        // Without a request there is nothing to resume, so the caller receives null instead of a
        // dialog.
        if (!request)
            return nullptr;
        return new NativeResumeView(store, *request, {}, parent);
    };
}

} // namespace ombrix
