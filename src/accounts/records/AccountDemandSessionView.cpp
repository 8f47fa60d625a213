/*
 * Answers questions about one demand session from its own fields: whether it offers a target, its
 * masked name, whether it is the priority project, and whether a control the user acted on still
 * matches before a move or control is sent.
 */
#include "accounts/records/AccountDemandSessionView.h"

#include <algorithm>

namespace ombrix {

bool AccountDemandSessionView::hasTarget(const QString& id) const {
    if (!targets)
        return false;
    // Any target whose id matches is enough; the scan stops at the first match.
    return std::any_of(targets->cbegin(), targets->cend(), [&](const auto& target) { return target.id == id; });
}

QString AccountDemandSessionView::displayName(const AccountsWording& w) const {
    return w.shown(cwd ? lastPathComponent(*cwd) : title);
}

bool AccountDemandSessionView::isPriority(const std::optional<QString>& priorityProject) const {
    return cwd && priorityProject && *cwd == *priorityProject;
}

const AccountDemandSessionView* AccountDemandSessionView::find(const QList<AccountDemandSessionView>& demand,
                                                               const QString& key) {
    for (const auto& session : demand)
        if (session.key == key)
            return &session;
    return nullptr;
}

bool AccountDemandSessionView::canMove(const AccountDemandControlView& actedOn, const QString& to) const {
    // Both checks need a held control equal to the acted-on one, so a session with no control
    // always answers false.
    return control && *control == actedOn && hasTarget(to);
}

bool AccountDemandSessionView::canControl(const AccountDemandControlView& actedOn, const QString& verb) const {
    return control && *control == actedOn && control->verbs.contains(verb);
}

} // namespace ombrix
