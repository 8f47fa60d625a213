/*
 * Turns the relief records into display words: the overage state, the clamped budget share and the
 * credits fact. Each phrase is picked through the wording's text call, which takes French first
 * and English second.
 */
#include "accounts/records/AccountReliefView.h"

#include <algorithm>

namespace ombrix {

QString AccountOverageView::words(const AccountsWording& w) const {
    // using_ is checked before status, so an overage in use reads "In use" even when its status is
    // "rejected".
    if (using_)
        return w.text(QStringLiteral("En cours"), QStringLiteral("In use"));
    if (status == u"allowed")
        return w.text(QStringLiteral("Autorisé"), QStringLiteral("Allowed"));
    if (status == u"rejected")
        return w.text(QStringLiteral("Non autorisé"), QStringLiteral("Not allowed"));
    return w.text(QStringLiteral("État non reconnu"), QStringLiteral("Unrecognized state"));
}

// Example: 150 percent gives 1.5, clamped to 1; -20 gives -0.2, clamped to 0; 40 gives 0.4.
double AccountSpendControlView::remainingShare() const { return std::clamp(remainingPercent / 100, 0.0, 1.0); }

QString AccountReliefView::creditsWords(const AccountsWording& w) const {
    return credits ? w.text(QStringLiteral("Disponibles"), QStringLiteral("Available"))
                   : w.text(QStringLiteral("Indisponibles"), QStringLiteral("Unavailable"));
}

} // namespace ombrix
