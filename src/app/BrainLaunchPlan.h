#pragma once

#include "app/BrainError.h"
#include "app/BrainProcessConfiguration.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <variant>

namespace ombrix {

class BrainChild;

// How to run the engine: its directory, whether it is prebuilt, the Node runtime, the arguments and the child's
// whole environment. Resolved once and reused by every later start.
struct BrainLaunchPlan {
    using Resolution = std::variant<BrainLaunchPlan, BrainError>;

    QString directory; // also the child's working directory
    bool bundled = false;
    QString node;
    QStringList arguments;
    QMap<QString, QString> environment;

    // The plan, or why there is none. The file system is looked at on a worker thread; the login shell is asked
    // on this thread's event loop, for up to about 3 seconds.
    static QCoro::Task<Resolution> resolve(BrainProcessConfiguration configuration);

    // The search path that the user's login shell sets up; empty when it cannot be learned. Polls the shell every
    // 10 ms on the event loop and kills it after 3 seconds.
    static QCoro::Task<QStringList> loginPath(QString shell, QMap<QString, QString> environment);
    // Without empty entries and later repeats, order kept.
    static QStringList unique(const QStringList& list);
    static BrainError failure(const QString& message);
    // The first executable file of that name: a name with "/" is a path, any other is looked up on `searchPath`.
    static std::optional<QString> findNode(const QString& name, const QStringList& searchPath);

    // SIGTERM, then polls every 25 ms for up to 2.5 s, SIGKILL, and resumes once the process has ended.
    static QCoro::Task<> terminateAndWait(std::shared_ptr<BrainChild> process);
};

} // namespace ombrix
