#include "lifecycle/DesktopUpdate.h"

#include "platform/Bundle.h"
#include "platform/FileWatch.h"
#include "platform/SettingsFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QThread>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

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

namespace {

// The automatic-updates default as last read. The tower menu asks for it at each build, which a host that shows the
// exported menu has made several times a second: it is read again only once the defaults file may have changed (a
// `FileWatch` from the main thread's event loop says so, and this program's own writes at once), or once the
// environment names another file. Where no watch can be set (on another thread), it is read at each question.
struct KeptDefault {
    std::mutex mutex;
    // The variables the file's path was made of, as they were.
    std::optional<std::string> configHome;
    std::optional<std::string> home;
    std::optional<bool> on;
    // Whether `on` is what the file holds as far as the watch knows.
    bool fresh = false;
    QPointer<FileWatch> watch;
};

KeptDefault& keptDefault() {
    static KeptDefault kept;
    return kept;
}

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The file may have changed: the next question reads it again.
void forget() {
    KeptDefault& kept = keptDefault();
    const std::lock_guard locked(kept.mutex);
    kept.fresh = false;
}

bool onMainThread() {
    QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// Follows the file at `path`, in place of one followed before; answers whether a watch follows it. Kept's mutex held.
bool watch(KeptDefault& kept, const QString& path) {
    if (!onMainThread())
        return false;
    if (kept.watch && kept.watch->file() == path)
        return true;
    delete kept.watch.data();
    kept.watch = FileWatch::follow(path, &forget);
    return kept.watch != nullptr;
}

} // namespace

bool isOn() {
    KeptDefault& kept = keptDefault();
    std::optional<std::string> configHome = variable("XDG_CONFIG_HOME");
    std::optional<std::string> home = variable("HOME");
    const std::lock_guard locked(kept.mutex);
    if (kept.on && kept.fresh && configHome == kept.configHome && home == kept.home)
        return *kept.on;
    const QString path = Bundle::defaultsPath();
    // Watched before it is read: a write meanwhile is heard of, and the next question reads it.
    kept.fresh = watch(kept, path);
    kept.on = !SettingsFile::open(path)->value(kNoAutoUpdate, false).toBool();
    kept.configHome = std::move(configHome);
    kept.home = std::move(home);
    return *kept.on;
}

void setOn(bool on) {
    const QString path = Bundle::defaultsPath();
    const std::unique_ptr<QSettings> defaults = SettingsFile::open(path);
    defaults->setValue(kNoAutoUpdate, !on);
    defaults->sync();
    forget();
    // Told to the watch too, which without inotify would otherwise tell of it again at its next look. The watch is
    // made and ended on the main thread only.
    if (!onMainThread())
        return;
    FileWatch* watch = nullptr;
    {
        KeptDefault& kept = keptDefault();
        const std::lock_guard locked(kept.mutex);
        watch = kept.watch.data();
    }
    if (watch && watch->file() == path)
        watch->look();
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

ToolStop::~ToolStop() = default;

void ToolStop::stop() {
    const std::lock_guard locked(m_lock);
    m_stopped = true;
    for (const int process : std::as_const(m_running))
        ::syscall(SYS_pidfd_send_signal, process, SIGKILL, nullptr, 0);
}

bool ToolStop::stopped() const {
    const std::lock_guard locked(m_lock);
    return m_stopped;
}

bool ToolStop::enter(int process) {
    const std::lock_guard locked(m_lock);
    if (m_stopped)
        return false;
    m_running.append(process);
    return true;
}

void ToolStop::leave(int process) {
    const std::lock_guard locked(m_lock);
    m_running.removeOne(process);
}

Answer output(const QString& path, const QStringList& arguments, const Bounds& bounds) {
    // Run on a worker thread: the process belongs to that thread and is waited for without an event loop.
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    if (bounds.stop && bounds.stop->stopped())
        return {};
    QFile file;
    if (bounds.outputFile) {
        file.setFileName(*bounds.outputFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return {};
    }
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return {};
    // A descriptor of the process itself, so that a stop from another thread can never reach a process that
    // reused its id.
    const int handle = int(::syscall(SYS_pidfd_open, pid_t(process.processId()), 0));
    const auto fail = [&] {
        process.kill();
        process.waitForFinished(-1);
        return Answer{};
    };
    if (bounds.stop && (handle < 0 || !bounds.stop->enter(handle))) {
        if (handle >= 0)
            ::close(handle);
        return fail();
    }
    const auto left = qScopeGuard([&] {
        if (bounds.stop)
            bounds.stop->leave(handle);
        if (handle >= 0)
            ::close(handle);
    });

    QByteArray kept;
    qint64 taken = 0;
    // Takes what the tool has written so far; false once it is more than the bound or the file refuses it.
    const auto take = [&] {
        const QByteArray bytes = process.readAllStandardOutput();
        taken += bytes.size();
        if (taken > bounds.output)
            return false;
        if (file.isOpen())
            return file.write(bytes) == bytes.size();
        kept += bytes;
        return true;
    };
    const QDeadlineTimer deadline =
        bounds.time ? QDeadlineTimer(*bounds.time) : QDeadlineTimer(QDeadlineTimer::Forever);
    for (;;) {
        const bool more = process.waitForReadyRead(deadline.isForever() ? -1 : int(deadline.remainingTime()));
        if (!take())
            return fail();
        if (more)
            continue;
        if (process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired())
            return fail();
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return {};
    if (process.exitCode() != 0)
        return {process.exitCode(), std::nullopt};
    if (file.isOpen() && !file.flush())
        return {};
    return {0, QString::fromUtf8(kept).trimmed()};
}

std::optional<QString> latest(const QString& base, const Tool& tool) {
    const QString most = QString::number(kMostLatestBytes);
    Bounds bounds;
    bounds.output = kMostLatestBytes;
    const Answer answer =
        tool(kCurl,
             {QStringLiteral("-fsS"), QStringLiteral("--proto"), QStringLiteral("=https"), QStringLiteral("--max-time"),
              QStringLiteral("30"), QStringLiteral("--max-filesize"), most, base + QStringLiteral("/latest")},
             bounds);
    if (answer.status != 0 || !answer.text)
        return std::nullopt;
    return version(*answer.text);
}

} // namespace ombrix::DesktopUpdate
