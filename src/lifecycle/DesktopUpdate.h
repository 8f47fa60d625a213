#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace ombrix::DesktopUpdate {

// The bundle's short version text, "0" when it has none; read afresh at each use.
QString running();
// The update server's base address: Info.json's `OmbrixUpdateBase` when it is a text, else the built-in one.
QString base();
// The installed bundle: the folder above the running executable's `bin/`, as it was at the first call.
QString bundle();

// Whether updates are installed automatically: true unless the user default `noAutoUpdate` is true.
bool isOn();
// Stores `noAutoUpdate` as the opposite of `on`, written to disk at once.
void setOn(bool on);

// ---- Versions ----

// The text trimmed of surrounding whitespace when that is one to four dot-separated groups of ASCII digits, each
// within a 64-bit signed integer; nothing otherwise.
std::optional<QString> version(const QString& text);
// Whether `first` is strictly newer than `second`, missing groups reading as 0; false when either is no version.
bool isNewer(const QString& first, const QString& second);

// ---- Tools ----

// What a tool answered: its exit status (-1 when it could not start, crashed, ran out of time or wrote past its
// bound) and, only for status 0, its standard output decoded as UTF-8 with replacement and trimmed (empty when the
// output went to a file).
struct Answer {
    qint32 status = -1;
    std::optional<QString> text;

    friend bool operator==(const Answer&, const Answer&) = default;
};

// Ends the tools run under it, those under way and any started later, and an unpacking given it: the update
// controller ends its work this way when the program quits, so that nothing keeps the program waiting for a download.
// Thread-safe.
class ToolStop {
public:
    ToolStop() = default;
    ToolStop(const ToolStop&) = delete;
    ToolStop& operator=(const ToolStop&) = delete;
    ~ToolStop();

    void stop();
    bool stopped() const;

    // For the tool runner: takes a running tool's process descriptor (a pidfd) in, or answers false once stopped.
    bool enter(int process);
    void leave(int process);

private:
    mutable std::mutex m_lock;
    bool m_stopped = false;
    QList<int> m_running;
};

// How far a tool may go before it counts as failed.
struct Bounds {
    // Killed when still running after this long.
    std::optional<std::chrono::milliseconds> time;
    // The most bytes of standard output taken; a tool that writes more is killed.
    qint64 output = 64 * 1024;
    // Standard output is written to this new file instead of being kept, up to `output` bytes.
    std::optional<QString> outputFile;
    // Ends the tool early; none: it runs to its own end.
    ToolStop* stop = nullptr;
};

// Runs a tool by absolute path with a fixed argument list and waits for it within its bounds; blocking, never on
// the main thread.
using Tool = std::function<Answer(const QString& path, const QStringList& arguments, const Bounds& bounds)>;

// How long an unpacking or a candidate's version answer may take before it counts as failed, and the removal of what
// an install leaves before the rest is left for the next start.
inline constexpr std::chrono::seconds kToolLimit{120};
// The largest answer taken for the newest version, and for a release archive and its signature.
inline constexpr qint64 kMostLatestBytes = 4 * 1024;
inline constexpr qint64 kMostArchiveBytes = 512LL * 1024 * 1024;
inline constexpr qint64 kMostSignatureBytes = 4 * 1024;
// The most a release may take once unpacked, its folders, files and links each counted a block besides its bytes.
inline constexpr qint64 kMostUnpackedBytes = 2LL * 1024 * 1024 * 1024;
// The most entries a release's archive may list; a release holds a few hundred.
inline constexpr qint64 kMostEntries = 50'000;

// The default tool runner: no shell, standard error to the null device, standard input inherited, standard output
// read as it comes so that no more than its bound is ever held.
Answer output(const QString& path, const QStringList& arguments, const Bounds& bounds = {});

// ---- The server ----

// The newest version the server at `base` offers, as written there (trimmed), or nothing for any failure, an answer
// longer than a version ever is among them.
std::optional<QString> latest(const QString& base, const Tool& tool);

// ---- Verification and installation ----

// The installed copy's release key: `OmbrixUpdateKey` of the bundle's Info.json when it is base64 of 32 bytes.
std::optional<QByteArray> releaseKey(const QString& bundle);
// Whether the bundle is a signed release (it carries a well-formed key) in a folder the user may write.
bool canReplace(const QString& bundle);
// Whether `signature` is the Ed25519 signature of the file at `archive` by `key`.
bool verifies(const QString& archive, const QByteArray& signature, const QByteArray& key);
// Whether a link lying `depth` folders below the release's folder and reading `target` leads to a place inside that
// folder, whatever the other links in it say: its target is relative, climbs ("..") only before its first name and
// no higher than the release's folder.
bool leadsInside(int depth, const QByteArray& target);
// How far an unpacking may go before it counts as failed.
struct Unpacking {
    // The most bytes what it makes may take: each folder, file and link takes a block of 4 KiB as it is made, and each
    // file its listed size besides, before anything of it is written; no more than that size is written.
    qint64 most = kMostUnpackedBytes;
    std::chrono::milliseconds time = kToolLimit;
    // Ends it early; none: it runs to its own end.
    const ToolStop* stop = nullptr;
};

// Unpacks the release zip at `archive` into the folder `into`, read through its central directory: answers whether
// every entry went in. An archive whose central directory lists more than kMostEntries entries, or other records
// than its end record says, is refused before any of it is read. It stops at the first entry that is not a folder, a
// file or a link under `Ombrix/` (a name with "." or "..", an absolute one, one deeper than a release runs, and
// `Ombrix` itself as anything but a folder among them), a link that may lead out of `Ombrix/` (see leadsInside),
// one that would be written through a link or over an entry already there, or whose data would pass its listed size
// or the bound; what it wrote by then stays, for the caller to remove. Blocking, never on the main thread.
bool unpack(const QString& archive, const QString& into, const Unpacking& unpacking = {});
// Removes the work folders that installs left beside the installed `bundle` (a stop, a limit reached, a program that
// ended mid-install), each within kToolLimit, until `stop` comes; those of installs under way stay. A work folder is
// a folder of the user's, reached through no link, whose name and mode (0700) are those an install gives it. An
// installed copy waiting in one, its path empty (a program that ended between the two renames of a swap), is put back
// first, and only from a real folder `kept` of the user's, never through a link.
// Blocking, never on the main thread.
void removeLeftovers(const QString& bundle, const ToolStop* stop = nullptr);
// Why an unpacked candidate bundle is not this release at `version` under `key`, or nothing when it is.
std::optional<QString> candidateFailure(const QString& candidate, const QString& version, const QByteArray& key,
                                        const Tool& tool);

// Downloads, verifies, unpacks, checks and swaps in the release `version` from the server at `base` over the
// installed `bundle`, running every tool through `tool` and unpacking within `unpacking`; answers a failure word or
// nothing on success. An archive larger than kMostArchiveBytes fails its download; one that `unpack` refuses fails
// its unpacking. The swap is one exchange where the file system has it, else two renames that never lose the
// installed copy. What earlier installs left beside the bundle goes first (see removeLeftovers), and the work folder
// made beside it goes when it ends, however it ends, unless the unpacking's stop comes or the removal takes longer
// than kToolLimit: the rest then waits for the next start. Blocking, never on the main thread.
std::optional<QString> install(const QString& version, const QString& bundle, const QString& base, const Tool& tool,
                               const Unpacking& unpacking = {});

} // namespace ombrix::DesktopUpdate
