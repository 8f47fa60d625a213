/*
 * Finds the windowed process that hosts a session by climbing from the session's process through
 * its parents until a lookup matches. It also reads a process's parent id and chosen environment
 * variables from /proc, and builds the argument lists that select a terminal tab from two
 * identifiers. The climb in `of` takes both of its steps as functions, so the injected lookup and
 * parent reader decide each step. The pid-only `of` supplies a lookup over the window manager's
 * clients, read once per call. The functions read fresh from /proc or X11 on each call.
 */
#include "watch/HostApp.h"

#include "platform/X11Clients.h"

#include <QFile>
#include <QStringDecoder>

namespace ombrix {

namespace {

// A /proc file is small and made on the fly; this bound keeps a strange one from growing without limit.
constexpr qint64 kMostProcBytes = 1 << 20;

QByteArray readProc(qint32 pid, const char* file) {
    // A non-positive id gets an empty array without touching the file system; an empty array is
    // how every caller learns the file could not be read.
    if (pid <= 0)
        return {};
    QFile proc(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!proc.open(QIODevice::ReadOnly))
        return {};
    // One read of at most kMostProcBytes: whatever lies past the bound is dropped, so an
    // environment block longer than that loses its last variables.
    return proc.read(kMostProcBytes);
}

// Eight, four, four, four and twelve hexadecimal digits parted by hyphens, and nothing else (not even a final line
// break: the text becomes a command's argument).
bool strictUuid(const QString& text) {
    // 36 is 32 hex digits plus 4 hyphens.
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Positions 8, 13, 18 and 23 are the hyphens of 8-4-4-4-12: digits fill 0–7, a hyphen at
        // 8, digits 9–12, a hyphen at 13, and so on.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        // Every position must be exactly its kind, so a brace, a space, a trailing newline or a
        // hyphen out of place rejects the whole text.
        if (hyphen ? c != u'-' : !hex)
            return false;
    }
    return true;
}

} // namespace

std::optional<HostApp> HostApp::of(qint32 pid, const Lookup& lookup, const Parent& parent) {
    // Example: a shell 300 under a terminal 200 under pid 1. lookup(300) fails, parent(300) gives
    // 200, and lookup(200) finds the window, which is returned. If 200 had no window either,
    // parent(200) gives 1 and the climb ends with nothing.
    qint32 p = pid;
    // At most kClimbLimit lookups; after the last failed one the loop ends with nothing even when
    // a further parent exists.
    for (int lookups = 0; lookups < kClimbLimit; ++lookups) {
        if (auto host = lookup(p))
            return host;
        const std::optional<qint32> q = parent(p);
        // Stops on a lost parent, on pid 1 or below (never looked up), and on a parent equal to
        // the process itself, which would repeat the same lookup until the limit.
        if (!q || *q <= 1 || *q == p)
            return std::nullopt;
        p = *q;
    }
    return std::nullopt;
}

std::optional<HostApp> HostApp::of(qint32 pid) {
    // Without an X11 client list the call answers nothing before any /proc read.
    const std::optional<X11Clients> clients = X11Clients::application();
    if (!clients)
        return std::nullopt;
    // The process-to-window map is taken once, so every lookup of the climb sees the same
    // snapshot.
    const QHash<qint32, quint32> windows = clients->windowsByProcess();
    return of(pid, [&](qint32 p) -> std::optional<HostApp> {
        const auto found = windows.constFind(p);
        if (found == windows.cend())
            return std::nullopt;
        // The host carries the process that owns the window, which may be an ancestor of the asked
        // pid.
        return HostApp{p, *found};
    });
}

void HostApp::activate(const HostApp& host) {
    // Does nothing when no X11 client list is available.
    if (const std::optional<X11Clients> clients = X11Clients::application())
        clients->activate(host.window);
}

std::optional<qint32> HostApp::parent(qint32 pid) { return parentFromStat(readProc(pid, "stat")); }

std::optional<qint32> HostApp::parentFromStat(const QByteArray& stat) {
    // For a line "42 (a b) S 7 …", the text after the last ')' simplifies to "S 7 …", so fields[0]
    // is the state "S" and fields[1] the parent "7".
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // After the name: the state, then the parent's id.
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // An empty or truncated remainder yields fewer than two fields and nothing.
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const qint32 parent = fields[1].toInt(&ok);
    // A parent field that is not an integer gives nothing rather than 0.
    if (!ok)
        return std::nullopt;
    return parent;
}

QHash<QString, QString> HostApp::environment(qint32 pid, const QSet<QString>& keys) {
    return environmentFrom(readProc(pid, "environ"), keys);
}

QHash<QString, QString> HostApp::environmentFrom(const QByteArray& block, const QSet<QString>& keys) {
    QHash<QString, QString> found;
    // The NUL that ends the last string leaves an empty final piece, which the first check skips.
    for (const QByteArray& piece : block.split('\0')) {
        if (piece.isEmpty())
            continue;
        // A fresh stateless decoder per piece, so an invalid sequence rejects only its own piece
        // and no error carries into the next.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(piece);
        if (utf8.hasError())
            continue;
        // The first '=' splits, so "A=b=c" gives name "A" and value "b=c"; a piece starting with
        // '=' has an empty name.
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = text.left(equals);
        if (keys.contains(name))
            found.insert(name, text.mid(equals + 1));
    }
    return found;
}

const QSet<QString>& HostTab::keys() {
    // Built on first call and shared afterwards; these are the same two names commands() reads.
    static const QSet<QString> names{QStringLiteral("CMUX_WORKSPACE_ID"), QStringLiteral("CMUX_SURFACE_ID")};
    return names;
}

QList<QStringList> HostTab::commands(const QHash<QString, QString>& environment) {
    const QString workspace = environment.value(QStringLiteral("CMUX_WORKSPACE_ID"));
    const QString surface = environment.value(QStringLiteral("CMUX_SURFACE_ID"));
    // A missing variable reads as an empty string and fails the check, so both must be present and
    // well formed or no command is produced.
    if (!strictUuid(workspace) || !strictUuid(surface))
        return {};
    // Two argument lists meant to run in this order; the workspace identifier is passed to both,
    // so the panel is focused within that workspace.
    return {
        {QStringLiteral("workspace"), QStringLiteral("select"), QStringLiteral("--workspace"), workspace},
        {QStringLiteral("focus-panel"), QStringLiteral("--panel"), surface, QStringLiteral("--workspace"), workspace},
    };
}

void HostTab::focus(qint32, const HostApp&) {}

} // namespace ombrix
