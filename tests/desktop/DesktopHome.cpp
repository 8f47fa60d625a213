/*
 * Builds a throwaway home for the programs under test: HOME, the four XDG folders and a private
 * runtime folder, all put into a process environment. It also writes the engine's scenario, which
 * is the bundled scenario.json with its frames replaced and optionally its page removed. tails
 * gathers the ends of the programs' logs and the exit statuses of ended processes for a failure
 * message.
 */
#include "desktop/DesktopHome.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

namespace ombrix::test {

void DesktopHome::enter(QProcessEnvironment& environment, const QString& home) {
    environment.insert(QStringLiteral("HOME"), home);
    // Each XDG folder is named after its variable under the home, for example
    // <home>/XDG_CONFIG_HOME. Only the runtime folder is created here.
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(folder), home + QLatin1Char('/') + QString::fromLatin1(folder));
    const QString runtime = home + QStringLiteral("/runtime");
    QDir(home).mkpath(QStringLiteral("runtime"));
    // Owner-only read, write and execute (0700), as the XDG base directory spec requires of the
    // runtime folder.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
}

std::optional<QString> DesktopHome::writeScenario(const QString& home, QString& failure) {
    return writeScenarioWith(home, readFixture(QStringLiteral("desktop/frames.json")), failure);
}

std::optional<QString> DesktopHome::writeScenarioWith(const QString& home, const QByteArray& frames,
                                                      QString& failure, bool accountsPage) {
    nlohmann::json scenario;
    {
        QFile bundled(resourcesDirectory() + QStringLiteral("/brain-dist/scenario.json"));
        if (!bundled.open(QIODevice::ReadOnly)) {
            failure = QStringLiteral("no bundled scenario");
            return std::nullopt;
        }
        // nlohmann's parse throws on malformed JSON; the bundled file is not checked first.
        scenario = nlohmann::json::parse(bundled.readAll().toStdString());
    }
    scenario["frames"] = nlohmann::json::parse(frames.toStdString());
    // Removing "page" leaves the engine without its sample page.
    if (!accountsPage)
        scenario.erase("page");
    const QString path = home + QStringLiteral("/scenario.json");
    QFile file(path);
    // QFile::write returns −1 on failure, so a short write is not caught here.
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(scenario.dump())) < 0) {
        failure = QStringLiteral("cannot write the scenario");
        return std::nullopt;
    }
    return path;
}

QString DesktopHome::tails(const QString& home, const QStringList& names,
                           std::initializer_list<const std::unique_ptr<QProcess>*> processes) {
    QString logs;
    for (const QString& name : names) {
        QFile file(home + QLatin1Char('/') + name + QStringLiteral(".log"));
        // Only the last 2000 bytes of each log are kept. A missing log is skipped.
        if (file.open(QIODevice::ReadOnly))
            logs += name + QStringLiteral(":\n") + QString::fromUtf8(file.readAll().right(2000));
    }
    for (const std::unique_ptr<QProcess>* process : processes) {
        // Null pointers and processes still running are skipped; the exit code is only reported
        // once a process has ended.
        if (*process && (*process)->state() == QProcess::NotRunning)
            logs += (*process)->program() + QStringLiteral(" ended with status ") +
                    QString::number((*process)->exitCode()) + QLatin1Char('\n');
    }
    return logs;
}

} // namespace ombrix::test
