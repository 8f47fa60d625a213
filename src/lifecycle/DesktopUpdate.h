#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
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
// The INI file of the user defaults: `<bundle id>/defaults.ini` under the XDG config folder.
QString defaultsPath();

// ---- Versions ----

// The text trimmed of surrounding whitespace when that is one to four dot-separated groups of ASCII digits, each
// within a 64-bit signed integer; nothing otherwise.
std::optional<QString> version(const QString& text);
// Whether `first` is strictly newer than `second`, missing groups reading as 0; false when either is no version.
bool isNewer(const QString& first, const QString& second);

// ---- Tools ----

// What a tool answered: its exit status (-1 when it could not start, crashed or ran out of time) and, only for
// status 0, its standard output decoded as UTF-8 with replacement and trimmed.
struct Answer {
    qint32 status = -1;
    std::optional<QString> text;

    friend bool operator==(const Answer&, const Answer&) = default;
};

// Runs a tool by absolute path with a fixed argument list and waits for it, for at most `limit` when one is given;
// blocking, never on the main thread.
using Tool = std::function<Answer(const QString& path, const QStringList& arguments,
                                  std::optional<std::chrono::milliseconds> limit)>;

// How long an unpacking or a candidate's version answer may take before it counts as failed.
inline constexpr std::chrono::seconds kToolLimit{120};

// The default tool runner: no shell, standard error to the null device, standard input inherited. With a limit,
// a tool still running when it passes is killed and answers -1.
Answer output(const QString& path, const QStringList& arguments,
              std::optional<std::chrono::milliseconds> limit = std::nullopt);

// ---- The server ----

// The newest version the server offers, as written there (trimmed), or nothing for any failure.
std::optional<QString> latest();
std::optional<QString> latest(const QString& base, const Tool& tool);

// ---- Verification and installation ----

// The installed copy's release key: `OmbrixUpdateKey` of the bundle's Info.json when it is base64 of 32 bytes.
std::optional<QByteArray> releaseKey(const QString& bundle);
// Whether the bundle is a signed release (it carries a well-formed key) in a folder the user may write.
bool canReplace(const QString& bundle);
// Whether `signature` is the Ed25519 signature of the file at `archive` by `key`.
bool verifies(const QString& archive, const QByteArray& signature, const QByteArray& key);
// Why an unpacked candidate bundle is not this release at `version` under `key`, or nothing when it is.
std::optional<QString> candidateFailure(const QString& candidate, const QString& version, const QByteArray& key,
                                        const Tool& tool);

// Downloads, verifies, unpacks, checks and swaps in the release `version` over the installed `bundle`; answers a
// failure word or nothing on success. Blocking, never on the main thread.
std::optional<QString> install(const QString& version, const QString& bundle);
// The same from a given server with a given runner for the download and unpacking; the candidate's version answer
// runs through `tool` too.
std::optional<QString> install(const QString& version, const QString& bundle, const QString& base, const Tool& tool);

} // namespace ombrix::DesktopUpdate
