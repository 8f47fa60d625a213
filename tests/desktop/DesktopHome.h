#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

#include <optional>

namespace ombrix::test {

// What every test session gives its programs of a user's home: a fresh home folder with the XDG folders inside it
// and a runtime folder of its own, and the bundled demonstration engine's sample page with the tests' fixed frames
// (the tower, then one session that asks, which makes a toast).
class DesktopHome {
public:
    // The home's folders in `environment`, the runtime folder made with the rights it needs.
    static void enter(QProcessEnvironment& environment, const QString& home);
    // Writes the scenario under `home`; answers its path, or none with `failure` set.
    static std::optional<QString> writeScenario(const QString& home, QString& failure);
    // The same with `frames`, the frames' JSON, in place of the tests' fixed ones; without the sample page when not `accountsPage`, where the engine
    // then answers every read of it with a failure.
    static std::optional<QString> writeScenarioWith(const QString& home, const QByteArray& frames, QString& failure,
                                                    bool accountsPage = true);
    // For a failure's message: the ends of the programs' outputs, written under `home` as `<name>.log`, and the
    // status of each of `processes` that has ended (which say what went wrong, if anything did).
    static QString tails(const QString& home, const QStringList& names,
                         std::initializer_list<const std::unique_ptr<QProcess>*> processes);
};

} // namespace ombrix::test
