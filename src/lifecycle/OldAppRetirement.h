#pragma once

#include "foundation/AccountsClock.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace ombrix {

// One older copy installed under the former name, with the processes running it.
struct OldApp {
    QString bundle;
    QList<pid_t> pids;

    friend bool operator==(const OldApp&, const OldApp&) = default;
};

// Older copies installed beside this one under the former name: found at launch, asked to quit, waited for and moved
// to the trash.
namespace OldAppRetirement {

inline const QString kOldName = QStringLiteral("Tallyport");
inline constexpr std::chrono::seconds kQuitWait{10};
inline constexpr std::chrono::milliseconds kPoll{200};

// A process running some copy: its id and the bundle its executable lies in.
struct Running {
    pid_t pid = 0;
    std::optional<QString> bundle;
};

// A copy that stayed in place and why ("still running" or why the trash refused it).
struct Failure {
    QString bundle;
    QString reason;
};

using Identifier = std::function<std::optional<QString>(const QString& bundle)>;

// The searched folders: /opt, then ~/.local/opt.
QStringList roots(const QString& home);
// The `CFBundleIdentifier` of the bundle's `share/ombrix/Info.json`, when it is a text.
std::optional<QString> identifier(const QString& bundle);
// The older copies beside the running bundle `own`, with their instances; touches nothing but `lookup`.
QList<OldApp> found(const QString& own, const QString& id, const QStringList& roots, const QList<Running>& running,
                    const Identifier& lookup = &identifier);
// The live inputs: this bundle, its identifier, the roots and every other process running a `bin/tallyport`.
QList<OldApp> installed();
// Asks each copy's instances to quit (SIGTERM), waits up to ten seconds for them on `clock` and moves the copy to the
// trash; answers the copies that stayed, in order.
QCoro::Task<QList<Failure>> retire(QList<OldApp> apps, std::shared_ptr<AccountsClock> clock);

} // namespace OldAppRetirement

} // namespace ombrix
