#pragma once

#include "accounts/records/AccountsWording.h"
#include "foundation/RecordCodec.h"

namespace ombrix {

// The engine's handle on one demand session; sent back unchanged in switch and control requests.
struct AccountDemandControlView {
    qint64 holder = 0;
    QString rowId;
    QString name;
    QList<QString> verbs;
    OMBRIX_RECORD(AccountDemandControlView, holder, rowId, name, verbs)
};

// One account that a demand session may be moved to.
struct AccountDemandTargetView {
    QString id;
    QString label;
    OMBRIX_RECORD(AccountDemandTargetView, id, label)
};

// One session that draws on an agent kind's quota now.
struct AccountDemandSessionView {
    QString key;
    QString title;
    std::optional<QString> cwd;
    std::optional<QString> accountLabel;
    std::optional<double> share;
    bool running = false;
    bool launchedByOmbrix = false;
    std::optional<AccountDemandControlView> control;
    std::optional<QList<AccountDemandTargetView>> targets;
    OMBRIX_RECORD(AccountDemandSessionView, key, title, cwd, accountLabel, share, running, launchedByOmbrix, control,
                  targets)

    // Only a running session that this product launched and that the engine holds a handle on can be acted on.
    bool controllable() const { return running && launchedByOmbrix && control.has_value(); }
    // The accounts it may be moved to; absent reads as none.
    QList<AccountDemandTargetView> targetList() const { return targets.value_or(QList<AccountDemandTargetView>{}); }
    bool hasTarget(const QString& id) const;
    // Its name on screen: the project folder's last component, else the title, masked.
    QString displayName(const AccountsWording& wording) const;
    // Whether its project is the page's priority project.
    bool isPriority(const std::optional<QString>& priorityProject) const;

    // The current copy of a session, found again by `key` (the first with that key) before it is acted on.
    static const AccountDemandSessionView* find(const QList<AccountDemandSessionView>& demand, const QString& key);
    // Before a move or a control is sent, the current copy must still hold the very control the user acted on
    // (field by field, verbs in order), and offer the chosen target or verb.
    bool canMove(const AccountDemandControlView& actedOn, const QString& to) const;
    bool canControl(const AccountDemandControlView& actedOn, const QString& verb) const;
};

} // namespace ombrix
