#pragma once

#include "accounts/records/RecordCodec.h"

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
};

} // namespace ombrix
