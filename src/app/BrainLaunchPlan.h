#pragma once

#include "app/BrainError.h"
#include "app/BrainProcessConfiguration.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace ombrix {

class BrainChild;

// How to run the engine: its directory, whether it is prebuilt, the Node runtime, the arguments and the child's
// whole environment. Resolved once, off the main thread, and reused by every later start.
struct BrainLaunchPlan {
    QString directory; // also the child's working directory
    bool bundled = false;
    QString node;
    QStringList arguments;
    QMap<QString, QString> environment;

    // Blocking (it may run the login shell for about 3 seconds); throws BrainError.
    static BrainLaunchPlan resolve(const BrainProcessConfiguration& configuration);

    // The search path that the user's login shell sets up; empty when it cannot be learned.
    static QStringList loginPath(const QString& shell, const QMap<QString, QString>& environment);
    // Without empty entries and later repeats, order kept.
    static QStringList unique(const QStringList& list);
    static BrainError failure(const QString& message);
    // The first executable file of that name: a name with "/" is a path, any other is looked up on `searchPath`.
    static std::optional<QString> findNode(const QString& name, const QStringList& searchPath);

    // SIGTERM, then polls every 25 ms for up to 2.5 s, SIGKILL, and waits for the end. Blocking.
    static void terminateAndWait(BrainChild& process);
};

} // namespace ombrix
