/*
 * Works out how to launch the engine in three steps that resolve chains in order. It stops at the
 * first BrainError. locate runs on a worker thread and picks the engine directory, whether it is
 * prebuilt, the home folder, the shell and the version-manager folders. loginPath then asks that
 * shell for its search path on the event loop. complete, again on a worker, builds the search
 * list, picks a Node runtime and assembles the child's arguments and environment. terminateAndWait
 * stops a child with a grace period.
 */
#include "app/BrainLaunchPlan.h"

#include "app/BrainChild.h"
#include "platform/Bundle.h"
#include "platform/RegularFile.h"
#include "platform/XdgFolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLocale>
#include <QProcessEnvironment>
#include <QPromise>
#include <QThread>

#include <QCoroFuture>
#include <QCoroTimer>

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
// Printed on both sides of $PATH so the value can be picked out from whatever the shell's startup
// files print around it.
constexpr auto kProbeMarker = "@@tallyport-path@@";
constexpr auto kProbeCommand = R"(/bin/sh -c 'printf "@@tallyport-path@@%s@@tallyport-path@@" "$PATH"')";
// Paths relative to the home folder; only those that exist as directories are searched.
const char* const kVersionManagerFolders[] = {".volta/bin", ".asdf/shims", ".local/share/mise/shims", ".bun/bin",
                                              "Library/pnpm"};

constexpr qsizetype kAliasReadLimit = 4096;
// The probe shell gets 3000 ms. Each drain makes at most 32 reads of 8192 bytes, 262,144 bytes a
// round, and no more than 262,144 bytes are kept in all.
constexpr qint64 kProbeLimitMs = 3000;
constexpr int kProbeReadsPerRound = 32;
constexpr qsizetype kProbeReadSize = 8192;
constexpr qsizetype kProbeOutputLimit = 262'144;
constexpr auto kProbePoll = std::chrono::milliseconds(10);
// At 25 ms a poll, the 2500 ms grace allows about 100 checks before SIGKILL.
constexpr qint64 kTerminateGraceMs = 2500;
constexpr auto kTerminatePoll = std::chrono::milliseconds(25);

QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

bool isFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// access() checks execute permission with the real user and group IDs, not only the file's mode
// bits.
bool isExecutableFile(const QString& path) {
    return isFile(path) && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

// The shell field of the real user's password entry; empty when there is no entry or the field is
// empty.
QString passwordShell() {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_shell && *entry->pw_shell)
        return QString::fromLocal8Bit(entry->pw_shell);
    return {};
}

QStringList versionManagerFolders(const QString& home) {
    QStringList candidates;
    for (const char* folder : kVersionManagerFolders)
        candidates << home + QLatin1Char('/') + QLatin1String(folder);
    // The alias names a version in a few bytes; whatever else stands in its place is not waited on.
    if (const auto alias = RegularFile::read(home + QStringLiteral("/.nvm/alias/default"), kAliasReadLimit,
                                             QStringLiteral("the Node version it names is not looked for"))) {
        // Example: an alias file holding "v20.11.1\n" is trimmed and loses its "v", so the folder
        // tried is .nvm/versions/node/v20.11.1/bin. Names such as "lts/iron" or "node" fail the
        // digits-and-dots test and add no folder, so no '/' from the file ever reaches the path.
        QString version = QString::fromUtf8(*alias).trimmed();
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
        // Zero is end of file and a negative count includes EAGAIN from the non-blocking read end;
        // either way this round ends.
        if (count <= 0)
            return;
        // Once 262,144 bytes are kept, keep is 0, but reading goes on so the shell never blocks
        // writing to a full pipe.
        const qsizetype keep = std::min<qsizetype>(count, kProbeOutputLimit - output.size());
        if (keep > 0)
            output.append(buffer, keep);
    }
}

// Runs a one-off piece of file-system work on a thread of its own that ends with it, so that the program at rest
// keeps no thread for it; the future answers on the thread that awaits it.
template <typename T, typename F>
QFuture<T> onWorker(F work) {
    // The promise is shared by the caller's future and the thread's lambda, so it outlives
    // whichever of them finishes last.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThread* thread = QThread::create([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    // The QThread object belongs to the creating thread, whose event loop deletes it after the
    // work has finished.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return future;
}

// What the plan learns before it asks the login shell.
struct Located {
    QString directory;
    // True when the chosen directory holds the prebuilt entry.
    bool bundled = false;
    QString home;
    QString shell;
    QStringList managers;
};

using Location = std::variant<Located, BrainError>;

Location locate(const BrainProcessConfiguration& configuration) {
    // The directory comes from the environment override first, then from the bundle's prebuilt
    // folder if its entry exists, and otherwise from the source directory.
    const auto& env = configuration.environment;
    Located located;
    if (const QString named = env.value(QStringLiteral("TALLYPORT_BRAIN_DIR")); !named.isEmpty())
        located.directory = absolute(named);
    else if (configuration.resourceDirectory &&
             isFile(*configuration.resourceDirectory + QLatin1Char('/') + QLatin1String(kPrebuiltFolder) +
                    QLatin1Char('/') + QLatin1String(kPrebuiltEntry)))
        located.directory = *configuration.resourceDirectory + QLatin1Char('/') + QLatin1String(kPrebuiltFolder);
    else
        located.directory = configuration.sourceDirectory;

    // Decided by the chosen directory's contents, so an override directory that holds a prebuilt
    // entry also runs as bundled.
    located.bundled = isFile(QDir(located.directory).filePath(QLatin1String(kPrebuiltEntry)));
    const QString entry = QLatin1String(located.bundled ? kPrebuiltEntry : kSourceEntry);
    if (!isFile(QDir(located.directory).filePath(entry)))
        return BrainLaunchPlan::failure(QStringLiteral("No brain at ") + located.directory);

    // A HOME key that is present is used even when empty; the system home path is used only when
    // the key is absent.
    located.home = env.contains(QStringLiteral("HOME")) ? env.value(QStringLiteral("HOME")) : QDir::homePath();
    located.shell = env.value(QStringLiteral("SHELL"));
    // Falls back from SHELL to the password entry and then to a fixed default, so the shell is
    // never empty.
    if (located.shell.isEmpty())
        located.shell = passwordShell();
    if (located.shell.isEmpty())
        located.shell = QLatin1String(kDefaultShell);
    located.managers = versionManagerFolders(located.home);
    return located;
}

BrainLaunchPlan::Resolution complete(const BrainProcessConfiguration& configuration, const Located& located,
                                     const QStringList& login) {
    const auto& env = configuration.environment;
    const QString& directory = located.directory;
    const QString& home = located.home;
    const bool bundled = located.bundled;

    // Search order: the login shell's path, then fixed user and system bin folders, then the
    // version managers, then the configured PATH. Empty and repeated entries are dropped, and the
    // first occurrence wins.
    QStringList search = login;
    search << home + QStringLiteral("/.local/bin") << QStringLiteral("/opt/homebrew/bin")
           << QStringLiteral("/usr/local/bin");
    search << located.managers;
    search << env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    search = BrainLaunchPlan::unique(search);

    const bool overridden = env.contains(QStringLiteral("TALLYPORT_NODE"));
    const auto override =
        overridden ? BrainLaunchPlan::findNode(env.value(QStringLiteral("TALLYPORT_NODE")), search) : std::nullopt;
    // Precedence: the named override, then the bundled runtime beside a prebuilt engine, then
    // "node" on the search list.
    std::optional<QString> node = override;
    if (!node && bundled && isExecutableFile(QDir(directory).filePath(QLatin1String(kBundledRuntime))))
        node = QDir(directory).filePath(QLatin1String(kBundledRuntime));
    if (!node)
        node = BrainLaunchPlan::findNode(QStringLiteral("node"), search);
    // When an override is named but fails and no other runtime exists either, this message is
    // returned, not the override's.
    if (!node)
        return BrainLaunchPlan::failure(QStringLiteral("No executable Node runtime found"));
    // A named runtime that does not work never falls back to another one.
    if (overridden && !override)
        return BrainLaunchPlan::failure(QStringLiteral("TALLYPORT_NODE is not executable"));

    // The chosen runtime's folder goes first on the child's PATH, so a lookup of "node" from the
    // child finds the same runtime.
    QMap<QString, QString> environment = env;
    environment.insert(
        QStringLiteral("PATH"),
        BrainLaunchPlan::unique(QStringList{QFileInfo(*node).absolutePath()} + search).join(QLatin1Char(':')));
    environment.insert(QStringLiteral("TALLYPORT_SHELL"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("TALLYPORT_LOCALE")))
        environment.insert(QStringLiteral("TALLYPORT_LOCALE"), configuration.locale);
    if (!env.contains(QStringLiteral("NODE_COMPILE_CACHE"))) {
        // Application Support is the XDG data folder here, seen from the home folder the plan uses.
        QProcessEnvironment xdg;
        // The XDG lookup sees only XDG_DATA_HOME and the plan's home, not the rest of the process
        // environment.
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
    // The entry is relative and resolves against the plan's directory, which is the child's
    // working directory. Source mode runs the TypeScript entry directly with type stripping.
    plan.arguments = bundled ? QStringList{QStringLiteral("--enable-source-maps"), QLatin1String(kPrebuiltEntry)}
                             : QStringList{QStringLiteral("--experimental-strip-types"),
                                           QStringLiteral("--no-warnings"), QLatin1String(kSourceEntry)};
    plan.environment = environment;
    return plan;
}

} // namespace

BrainError BrainLaunchPlan::failure(const QString& message) { return BrainError::launch(message); }

// Example: {"a", "", "b", "a"} becomes {"a", "b"}.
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
    // A name containing '/' is resolved against the current directory and the search path is
    // ignored. A bare name is tried in each folder in turn.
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

QCoro::Task<QStringList> BrainLaunchPlan::loginPath(QString shell, QMap<QString, QString> environment) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        co_return QStringList{};
    // /dev/null serves as stdin and stderr, so the interactive shell reads and reports nothing
    // through them; only the pipe's write end carries its output. The parent's copy of that end is
    // closed right after the spawn.
    const int nullDevice = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int error = 0;
    const auto child =
        nullDevice < 0 ? nullptr
                       : BrainChild::spawn(shell, {QStringLiteral("-ilc"), QString::fromLatin1(kProbeCommand)},
                                           environment, std::nullopt, {nullDevice, pipeEnds[1], nullDevice}, &error,
                                           BrainChild::Session::own);
    ::close(pipeEnds[1]);
    if (nullDevice >= 0)
        ::close(nullDevice);
    const int readEnd = pipeEnds[0];
    if (!child) {
        ::close(readEnd);
        co_return QStringList{};
    }
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);

    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    // The loop drains while the shell runs, so a shell printing more than a pipe holds can still
    // finish. Each drain returns once the non-blocking pipe is empty. After 3000 ms the shell is
    // killed.
    while (child->isRunning()) {
        if (clock.elapsed() >= kProbeLimitMs)
            break;
        drainProbe(readEnd, output);
        co_await QCoro::sleepFor(kProbePoll);
    }
    if (child->isRunning())
        child->signal(SIGKILL);
    // The last drain after the exit picks up bytes written just before the shell ended.
    const int status = co_await child->exited();
    drainProbe(readEnd, output);
    ::close(readEnd);
    // A nonzero status, including a kill, yields no path at all, even if some output arrived.
    if (status != 0)
        co_return QStringList{};

    // Example: output "banner" + marker + "/usr/bin: /bin" + marker splits into three pieces.
    // Piece 1 gives {"/usr/bin", "/bin"} after splitting on ':' and trimming spaces and tabs.
    // Without a marker there is one piece and the result is empty.
    const QStringList pieces = QString::fromUtf8(output).split(QLatin1String(kProbeMarker));
    if (pieces.size() < 2)
        co_return QStringList{};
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
    co_return path;
}

// The configuration is copied into each worker lambda, so nothing shared is touched across
// threads.
QCoro::Task<BrainLaunchPlan::Resolution> BrainLaunchPlan::resolve(BrainProcessConfiguration configuration) {
    // Kept in locals: this compiler mishandles temporaries with captures inside a co_await expression.
    const QFuture<Location> locating = onWorker<Location>([configuration] { return locate(configuration); });
    const Location location = co_await locating;
    if (const auto* error = std::get_if<BrainError>(&location))
        co_return *error;
    const Located located = std::get<Located>(location);
    const QStringList login = co_await loginPath(located.shell, configuration.environment);
    const QFuture<Resolution> completing =
        onWorker<Resolution>([configuration, located, login] { return complete(configuration, located, login); });
    co_return co_await completing;
}

// The exit is awaited in every case, so the caller resumes only after the process has ended.
QCoro::Task<> BrainLaunchPlan::terminateAndWait(std::shared_ptr<BrainChild> process) {
    if (process->isRunning())
        process->signal(SIGTERM);
    QElapsedTimer clock;
    clock.start();
    while (process->isRunning() && clock.elapsed() < kTerminateGraceMs)
        co_await QCoro::sleepFor(kTerminatePoll);
    if (process->isRunning())
        process->signal(SIGKILL);
    co_await process->exited();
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
