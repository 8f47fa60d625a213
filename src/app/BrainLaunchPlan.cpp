#include "app/BrainLaunchPlan.h"

#include "app/BrainChild.h"
#include "platform/Bundle.h"
#include "platform/XdgFolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcessEnvironment>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace ombrix {

namespace {

constexpr auto kPrebuiltFolder = "brain-dist";
constexpr auto kPrebuiltEntry = "index.mjs";
constexpr auto kSourceEntry = "brain/main.ts";
constexpr auto kBundledRuntime = "bin/node";
constexpr auto kPageFolder = "web";
constexpr auto kDefaultShell = "/bin/zsh";
constexpr auto kProbeMarker = "@@tallyport-path@@";
constexpr auto kProbeCommand = R"(/bin/sh -c 'printf "@@tallyport-path@@%s@@tallyport-path@@" "$PATH"')";
const char* const kVersionManagerFolders[] = {".volta/bin", ".asdf/shims", ".local/share/mise/shims", ".bun/bin",
                                              "Library/pnpm"};

constexpr qint64 kProbeLimitMs = 3000;
constexpr int kProbeReadsPerRound = 32;
constexpr qsizetype kProbeReadSize = 8192;
constexpr qsizetype kProbeOutputLimit = 262'144;
constexpr qint64 kTerminateGraceMs = 2500;
constexpr unsigned long kTerminatePollMs = 25;

QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

bool isFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool isExecutableFile(const QString& path) {
    return isFile(path) && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

QString passwordShell() {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_shell && *entry->pw_shell)
        return QString::fromLocal8Bit(entry->pw_shell);
    return {};
}

QStringList versionManagerFolders(const QString& home) {
    QStringList candidates;
    for (const char* folder : kVersionManagerFolders)
        candidates << home + QLatin1Char('/') + QLatin1String(folder);
    QFile alias(home + QStringLiteral("/.nvm/alias/default"));
    if (alias.open(QIODevice::ReadOnly)) {
        QString version = QString::fromUtf8(alias.readAll()).trimmed();
        if (version.startsWith(QLatin1Char('v')))
            version.remove(0, 1);
        const bool plain = std::all_of(version.cbegin(), version.cend(), [](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
        });
        if (!version.isEmpty() && plain)
            candidates << home + QStringLiteral("/.nvm/versions/node/v") + version + QStringLiteral("/bin");
    }
    QStringList existing;
    for (const auto& folder : candidates)
        if (QFileInfo(folder).isDir())
            existing << folder;
    return existing;
}

// Reads what the pipe holds now, up to 32 reads; bytes past the output limit are read and dropped.
void drainProbe(int fd, QByteArray& output) {
    char buffer[kProbeReadSize];
    for (int round = 0; round < kProbeReadsPerRound; ++round) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            return;
        const qsizetype keep = std::min<qsizetype>(count, kProbeOutputLimit - output.size());
        if (keep > 0)
            output.append(buffer, keep);
    }
}

} // namespace

BrainError BrainLaunchPlan::failure(const QString& message) { return BrainError::launch(message); }

QStringList BrainLaunchPlan::unique(const QStringList& list) {
    QStringList result;
    for (const auto& entry : list)
        if (!entry.isEmpty() && !result.contains(entry))
            result << entry;
    return result;
}

std::optional<QString> BrainLaunchPlan::findNode(const QString& name, const QStringList& searchPath) {
    if (name.isEmpty())
        return std::nullopt;
    QStringList candidates;
    if (name.contains(QLatin1Char('/')))
        candidates << absolute(name);
    else
        for (const auto& folder : searchPath)
            candidates << QDir(folder).filePath(name);
    for (const auto& candidate : candidates)
        if (isExecutableFile(candidate))
            return candidate;
    return std::nullopt;
}

QStringList BrainLaunchPlan::loginPath(const QString& shell, const QMap<QString, QString>& environment) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {};
    const int nullDevice = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int error = 0;
    const auto child =
        nullDevice < 0 ? nullptr
                       : BrainChild::spawn(shell, {QStringLiteral("-ilc"), QString::fromLatin1(kProbeCommand)},
                                           environment, std::nullopt, {nullDevice, pipeEnds[1], nullDevice}, &error);
    ::close(pipeEnds[1]);
    if (nullDevice >= 0)
        ::close(nullDevice);
    const int readEnd = pipeEnds[0];
    if (!child) {
        ::close(readEnd);
        return {};
    }
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);

    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (child->isRunning()) {
        if (clock.elapsed() >= kProbeLimitMs)
            break;
        drainProbe(readEnd, output);
        QThread::msleep(10);
    }
    if (child->isRunning())
        child->signal(SIGKILL);
    const int status = child->waitForExit();
    drainProbe(readEnd, output);
    ::close(readEnd);
    if (status != 0)
        return {};

    const QStringList pieces = QString::fromUtf8(output).split(QLatin1String(kProbeMarker));
    if (pieces.size() < 2)
        return {};
    QStringList path;
    for (const auto& part : pieces[1].split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        qsizetype begin = 0;
        qsizetype end = part.size();
        const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (begin < end && blank(part[begin]))
            ++begin;
        while (end > begin && blank(part[end - 1]))
            --end;
        if (end > begin)
            path << part.mid(begin, end - begin);
    }
    return path;
}

BrainLaunchPlan BrainLaunchPlan::resolve(const BrainProcessConfiguration& configuration) {
    const auto& env = configuration.environment;

    QString directory;
    if (const QString named = env.value(QStringLiteral("TALLYPORT_BRAIN_DIR")); !named.isEmpty())
        directory = absolute(named);
    else if (configuration.resourceDirectory &&
             isFile(*configuration.resourceDirectory + QLatin1Char('/') + QLatin1String(kPrebuiltFolder) +
                    QLatin1Char('/') + QLatin1String(kPrebuiltEntry)))
        directory = *configuration.resourceDirectory + QLatin1Char('/') + QLatin1String(kPrebuiltFolder);
    else
        directory = configuration.sourceDirectory;

    const bool bundled = isFile(QDir(directory).filePath(QLatin1String(kPrebuiltEntry)));
    const QString entry = QLatin1String(bundled ? kPrebuiltEntry : kSourceEntry);
    if (!isFile(QDir(directory).filePath(entry)))
        throw failure(QStringLiteral("No brain at ") + directory);

    const QString home = env.contains(QStringLiteral("HOME")) ? env.value(QStringLiteral("HOME")) : QDir::homePath();
    QString shell = env.value(QStringLiteral("SHELL"));
    if (shell.isEmpty())
        shell = passwordShell();
    if (shell.isEmpty())
        shell = QLatin1String(kDefaultShell);

    const QStringList managers = versionManagerFolders(home);
    const QStringList login = loginPath(shell, env);

    QStringList search = login;
    search << home + QStringLiteral("/.local/bin") << QStringLiteral("/opt/homebrew/bin")
           << QStringLiteral("/usr/local/bin");
    search << managers;
    search << env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    search = unique(search);

    const bool overridden = env.contains(QStringLiteral("TALLYPORT_NODE"));
    const auto override = overridden ? findNode(env.value(QStringLiteral("TALLYPORT_NODE")), search) : std::nullopt;
    std::optional<QString> node = override;
    if (!node && bundled && isExecutableFile(QDir(directory).filePath(QLatin1String(kBundledRuntime))))
        node = QDir(directory).filePath(QLatin1String(kBundledRuntime));
    if (!node)
        node = findNode(QStringLiteral("node"), search);
    if (!node)
        throw failure(QStringLiteral("No executable Node runtime found"));
    // A named runtime that does not work never falls back to another one.
    if (overridden && !override)
        throw failure(QStringLiteral("TALLYPORT_NODE is not executable"));

    QMap<QString, QString> environment = env;
    environment.insert(QStringLiteral("PATH"),
                       unique(QStringList{QFileInfo(*node).absolutePath()} + search).join(QLatin1Char(':')));
    environment.insert(QStringLiteral("TALLYPORT_SHELL"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("TALLYPORT_LOCALE")))
        environment.insert(QStringLiteral("TALLYPORT_LOCALE"), configuration.locale);
    if (!env.contains(QStringLiteral("NODE_COMPILE_CACHE"))) {
        // Application Support is the XDG data folder here, seen from the home folder the plan uses.
        QProcessEnvironment xdg;
        if (env.contains(QStringLiteral("XDG_DATA_HOME")))
            xdg.insert(QStringLiteral("XDG_DATA_HOME"), env.value(QStringLiteral("XDG_DATA_HOME")));
        xdg.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("NODE_COMPILE_CACHE"), XdgFolders(xdg).dataHome() + QLatin1Char('/') +
                                                                     Bundle::builtIdentifier() +
                                                                     QStringLiteral("/node-compile-cache"));
    }
    if (bundled)
        environment.insert(QStringLiteral("TALLYPORT_PAGE_DIR"), QDir(directory).filePath(QLatin1String(kPageFolder)));

    BrainLaunchPlan plan;
    plan.directory = directory;
    plan.bundled = bundled;
    plan.node = *node;
    plan.arguments = bundled ? QStringList{QStringLiteral("--enable-source-maps"), QLatin1String(kPrebuiltEntry)}
                             : QStringList{QStringLiteral("--experimental-strip-types"),
                                           QStringLiteral("--no-warnings"), QLatin1String(kSourceEntry)};
    plan.environment = environment;
    return plan;
}

void BrainLaunchPlan::terminateAndWait(BrainChild& process) {
    if (process.isRunning())
        process.signal(SIGTERM);
    QElapsedTimer clock;
    clock.start();
    while (process.isRunning() && clock.elapsed() < kTerminateGraceMs)
        QThread::msleep(kTerminatePollMs);
    if (process.isRunning())
        process.signal(SIGKILL);
    process.waitForExit();
}

QMap<QString, QString> BrainProcessConfiguration::applicationEnvironment() {
    QMap<QString, QString> environment;
    const auto system = QProcessEnvironment::systemEnvironment();
    for (const auto& key : system.keys())
        environment.insert(key, system.value(key));
    return environment;
}

std::optional<QString> BrainProcessConfiguration::bundleResources() {
    const QString directory = Bundle::running().resourcesDirectory();
    if (!QFileInfo(directory).isDir())
        return std::nullopt;
    return directory;
}

QString BrainProcessConfiguration::builtSourceRoot() { return QStringLiteral(OMBRIX_SOURCE_ROOT); }

QString BrainProcessConfiguration::systemLocale() { return QLocale::system().name(); }

} // namespace ombrix
