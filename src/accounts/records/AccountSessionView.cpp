/*
 * Builds the two display strings of a working session from its optional fields.
 */
#include "accounts/records/AccountSessionView.h"

namespace ombrix {

QString AccountSessionView::title(const AccountsWording& w) const {
    // A present cwd always wins, so name is read only when cwd is absent.
    return w.shown(cwd ? lastPathComponent(*cwd) : name);
}

QString AccountSessionView::ownerLine(const AccountsWording& w) const {
    if (!owner)
        return w.text(QStringLiteral("Propriétaire non déclaré"), QStringLiteral("Owner not reported"));
    return w.text(QStringLiteral("Propriétaire : "), QStringLiteral("Owner: ")) + w.shown(*owner);
}

} // namespace ombrix
