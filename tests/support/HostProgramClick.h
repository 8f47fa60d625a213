#pragma once

#include "support/TestSupport.h"

#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>

namespace ombrix::test {

// A StatusNotifier host's click on an item (`Activate`, `ContextMenu`, `SecondaryActivate`) at `at`, sent by a
// program of the host's name: the item asks the bus which program sent it and reads the point by that host's rule.
// dbus-send, run under that name, stands for the host. The test's event loop runs meanwhile, for an item of the
// test's own. Answers what went wrong, empty once the item answered.
inline QString clickAsHost(const QString& program, const QString& busAddress, const QString& item,
                           const QString& method, const QPoint& at) {
    QTemporaryDir folder;
    const QString named = folder.filePath(program);
    if (!QFile::link(QStandardPaths::findExecutable(QStringLiteral("dbus-send")), named))
        return QStringLiteral("dbus-send cannot be named ") + program;
    QProcess caller;
    caller.start(named, {QStringLiteral("--bus=") + busAddress, QStringLiteral("--print-reply"),
                         QStringLiteral("--dest=") + item, QStringLiteral("/StatusNotifierItem"),
                         QStringLiteral("org.kde.StatusNotifierItem.") + method,
                         QStringLiteral("int32:%1").arg(at.x()), QStringLiteral("int32:%1").arg(at.y())});
    if (!spinUntil([&] { return caller.state() == QProcess::NotRunning; }, std::chrono::seconds(60)))
        return program + QStringLiteral(" had no answer");
    if (caller.exitStatus() != QProcess::NormalExit || caller.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(caller.readAllStandardError());
    return {};
}

} // namespace ombrix::test
