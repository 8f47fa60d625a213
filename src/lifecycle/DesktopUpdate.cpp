#include "lifecycle/DesktopUpdate.h"

#include "platform/Bundle.h"
#include "platform/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <charconv>

namespace ombrix::DesktopUpdate {

namespace {

const QString kNoAutoUpdate = QStringLiteral("noAutoUpdate");
const QString kCurl = QStringLiteral("/usr/bin/curl");
constexpr qsizetype kMostGroups = 4;

// The numeric form of a version text, or nothing when the text breaks the version rule.
std::optional<QList<qint64>> numbers(const QString& text) {
    const QStringList groups = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (groups.isEmpty() || groups.size() > kMostGroups)
        return std::nullopt;
    QList<qint64> values;
    for (const QString& group : groups) {
        if (group.isEmpty())
            return std::nullopt;
        for (const QChar c : group) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        const QByteArray digits = group.toLatin1();
        qint64 value = 0;
        const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
        if (error != std::errc() || end != digits.constData() + digits.size())
            return std::nullopt;
        values.append(value);
    }
    return values;
}

} // namespace

QString running() { return Bundle::running().shortVersion().value_or(QStringLiteral("0")); }

QString base() {
    return Bundle::running()
        .infoText(QStringLiteral("OmbrixUpdateBase"))
        .value_or(QStringLiteral("https://updates.ombrix.app"));
}

QString bundle() {
    // Taken once: after an update's swap the running executable's link names the old tree in the work folder, while
    // the relaunch needs the installed path.
    static const QString installed = [] {
        const QFileInfo exe(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
        return QDir::cleanPath(exe.absolutePath() + QStringLiteral("/.."));
    }();
    return installed;
}

QString defaultsPath() {
    return XdgFolders().configHome() + QLatin1Char('/') + Bundle::builtIdentifier() + QStringLiteral("/defaults.ini");
}

bool isOn() {
    const QSettings defaults(defaultsPath(), QSettings::IniFormat);
    return !defaults.value(kNoAutoUpdate, false).toBool();
}

void setOn(bool on) {
    QSettings defaults(defaultsPath(), QSettings::IniFormat);
    defaults.setValue(kNoAutoUpdate, !on);
    defaults.sync();
}

std::optional<QString> version(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!numbers(trimmed))
        return std::nullopt;
    return trimmed;
}

bool isNewer(const QString& first, const QString& second) {
    const auto a = numbers(first);
    const auto b = numbers(second);
    if (!a || !b)
        return false;
    for (qsizetype i = 0; i < std::max(a->size(), b->size()); ++i) {
        const qint64 left = i < a->size() ? a->at(i) : 0;
        const qint64 right = i < b->size() ? b->at(i) : 0;
        if (left != right)
            return left > right;
    }
    return false;
}

Answer output(const QString& path, const QStringList& arguments, std::optional<std::chrono::milliseconds> limit) {
    // Run on a worker thread: the process belongs to that thread and is waited for without an event loop.
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return {};
    if (!process.waitForFinished(limit ? int(limit->count()) : -1)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return {};
    const QByteArray bytes = process.readAllStandardOutput();
    if (process.exitCode() != 0)
        return {process.exitCode(), std::nullopt};
    return {0, QString::fromUtf8(bytes).trimmed()};
}

std::optional<QString> latest() { return latest(base(), &output); }

std::optional<QString> latest(const QString& base, const Tool& tool) {
    const Answer answer = tool(kCurl,
                               {QStringLiteral("-fsS"), QStringLiteral("--proto"), QStringLiteral("=https"),
                                QStringLiteral("--max-time"), QStringLiteral("30"), base + QStringLiteral("/latest")},
                               std::nullopt);
    if (answer.status != 0 || !answer.text)
        return std::nullopt;
    return version(*answer.text);
}

} // namespace ombrix::DesktopUpdate
