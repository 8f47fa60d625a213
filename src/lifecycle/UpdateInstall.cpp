// Verification and installation of a release over the installed bundle. The archive is checked against the
// installed copy's release key before anything of it is unpacked, and the swap exchanges the two trees in one step
// where the file system can, or else moves them by two renames that a failure or the next start undoes, so the
// installed copy is never lost.
#include "lifecycle/DesktopUpdate.h"

#include "platform/Bundle.h"
#include "platform/Descriptor.h"
#include "platform/RemoveTree.h"
#include "platform/SystemLog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <type_traits>
#include <unistd.h>

namespace ombrix::DesktopUpdate {

namespace {

const QString kInstallCurl = QStringLiteral("/usr/bin/curl");
const QString kArchiveName = QStringLiteral("Ombrix.zip");
const QString kBundleName = QStringLiteral("Ombrix");
const QString kKey = QStringLiteral("OmbrixUpdateKey");
constexpr qsizetype kKeyBytes = 32;
constexpr qsizetype kSignatureBytes = 64;

QString resourcesOf(const QString& bundle) { return bundle + QStringLiteral("/share/ombrix"); }

std::optional<QByteArray> keyIn(const Bundle& bundle) {
    const std::optional<QString> text = bundle.infoText(kKey);
    if (!text || text->isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kKeyBytes)
        return std::nullopt;
    return decoded.decoded;
}

// The name of a work folder before the part that makes it unique, and that part: six letters or digits, as mkdtemp
// makes them. The folder beside the bundle is shared with other programs and the user: only names of exactly this
// shape are ours.
const QString kWorkPrefix = QStringLiteral(".ombrix-update-");
const QString kWorkUnique = QStringLiteral("XXXXXX");
// The file whose lock an install holds while its work folder lives. A folder's own descriptor will not do: NFS serves
// an exclusive lock only on a descriptor open for writing.
const QString kLockName = QStringLiteral("lock");
// Where the installed tree waits, under its own name, while a file system that cannot exchange two paths in one step
// has the new tree moved to its path.
const QString kKeptName = QStringLiteral("kept");

bool isWorkName(const QString& name) {
    if (name.size() != kWorkPrefix.size() + kWorkUnique.size() || !name.startsWith(kWorkPrefix))
        return false;
    return std::all_of(name.cbegin() + kWorkPrefix.size(), name.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
}

// The permission bits mkdtemp gives a work folder: the user's alone. A folder of a work folder's name but another
// mode was made by someone else, the user among them, and is theirs to keep. Only these bits are asked for: a folder
// made inside one that passes its group on carries the set-group bit besides.
constexpr mode_t kWorkMode = 0700;
constexpr mode_t kPermissionBits = 0777;

// The folder `name` inside the folder open at `parent`, opened without following a link: invalid unless it is a
// folder of the user's (with exactly the permissions `mode`, when given), with errno saying why.
Descriptor openOwnFolder(int parent, const QByteArray& name, std::optional<mode_t> mode = std::nullopt) {
    Descriptor folder(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!folder.valid() || ::fstat(folder.get(), &status) != 0)
        return Descriptor();
    if (status.st_uid != ::geteuid() || (mode && (status.st_mode & kPermissionBits) != *mode)) {
        errno = EPERM;
        return Descriptor();
    }
    return folder;
}

// The names in the folder open at `folder`, "." and ".." aside; nothing when it cannot be listed, with errno saying
// why.
std::optional<QList<QByteArray>> namesIn(int folder) {
    DIR* listing = openListing(folder);
    if (!listing)
        return std::nullopt;
    QList<QByteArray> names;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    }
    ::closedir(listing);
    errno = error;
    return error ? std::nullopt : std::optional(names);
}

// Takes the lock of the work folder open at `work`, making its file when missing: invalid when another holds it or
// the file system gives none.
Descriptor lockWork(int work) {
    Descriptor lock(::openat(work, QFile::encodeName(kLockName).constData(),
                             O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return Descriptor();
    return lock;
}

// Puts an installed tree that waits in the work folder open at `work` (at `path`) back at its own path beside it,
// when nothing stands there: the program ended, or the second rename failed, between the two renames of a swap. Where
// that path is taken, what waits is the old tree, which goes with the folder. Answers false when the work folder
// still holds the only copy, or may. Only what the install makes is taken: `kept` and the tree in it as folders of
// the user's, reached through no link. A link of either name is not followed; it goes with the folder, and what it
// leads to stays where it is.
bool putBack(int work, const QString& path) {
    const QString keptPath = path + QLatin1Char('/') + kKeptName;
    const auto waits = [&keptPath](const QByteArray& name) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        SystemLog::write(QStringLiteral("ombrix update: the installed copy waits in ") + keptPath +
                         (name.isEmpty() ? QString() : QStringLiteral("/") + QFile::decodeName(name)) +
                         QStringLiteral(": ") + why);
        return false;
    };
    const Descriptor kept = openOwnFolder(work, QFile::encodeName(kKeptName));
    if (!kept.valid())
        return errno == ENOENT || errno == ELOOP || errno == ENOTDIR || waits({});
    // The work folder's own parent, whatever path leads there.
    const Descriptor beside(::openat(work, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::optional<QList<QByteArray>> names = namesIn(kept.get());
    if (!beside.valid() || !names)
        return waits({});
    for (const QByteArray& name : *names) {
        struct stat status {};
        if (::fstatat(kept.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != ::geteuid())
            continue;
        if (::fstatat(beside.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (errno != ENOENT || ::renameat(kept.get(), name.constData(), beside.get(), name.constData()) != 0)
            return waits(name);
        SystemLog::write(QStringLiteral("ombrix update: the installed copy was put back: ") +
                         QFileInfo(path).absolutePath() + QLatin1Char('/') + QFile::decodeName(name));
    }
    return true;
}

// Removes the work folder open at `work` (at `path`), whose lock `lock` is held, until the program quits or the
// removal has taken as long as an unpacking may: what is left then goes with the next start's leftovers. An installed
// tree waiting in it is put back first, and a folder that still holds the only copy stays. The lock goes last: NFS
// keeps a file removed while it is open under another name, which would keep the folder. Answers whether it all went.
bool removeWork(const QString& path, int work, Descriptor lock, const ToolStop* stop) {
    if (!putBack(work, path))
        return false;
    const QDeadlineTimer deadline(kToolLimit);
    const auto ends = [stop, &deadline] { return deadline.hasExpired() || (stop && stop->stopped()); };
    bool gone = true;
    for (const QString& name :
         QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (name != kLockName && !removeTree(path + QLatin1Char('/') + name, ends)) {
            gone = false;
            break;
        }
    }
    if (gone) {
        lock = Descriptor();
        const QByteArray folder = QFile::encodeName(path);
        gone = (::unlink(QFile::encodeName(path + QLatin1Char('/') + kLockName).constData()) == 0 ||
                errno == ENOENT) &&
               ::rmdir(folder.constData()) == 0;
    }
    if (!gone)
        SystemLog::write((ends() ? QStringLiteral("ombrix update: the rest goes at the next start: ")
                                 : QStringLiteral("ombrix update: the work folder stayed: ")) +
                         path);
    return gone;
}

// The work folder beside the bundle, on its filesystem so that the swap is a rename; removed with everything in
// it, the old tree after a swap included, when the installation ends by any path, however deep what it holds runs.
// It is held locked while it lives, so that another instance taking away leftovers leaves it alone.
class WorkFolder {
public:
    WorkFolder(const QString& beside, const ToolStop* stop) : m_stop(stop) {
        QByteArray pattern = QFile::encodeName(beside + QLatin1Char('/') + kWorkPrefix + kWorkUnique);
        if (!::mkdtemp(pattern.data()))
            return;
        m_folder = Descriptor(::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        m_lock = m_folder.valid() ? lockWork(m_folder.get()) : Descriptor();
        if (m_lock.valid())
            m_path = QFile::decodeName(pattern);
        else
            removeTree(QFile::decodeName(pattern));
    }
    ~WorkFolder() {
        if (!m_path.isEmpty())
            removeWork(m_path, m_folder.get(), std::move(m_lock), m_stop);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool made() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

private:
    const ToolStop* m_stop;
    QString m_path;
    Descriptor m_folder;
    Descriptor m_lock;
};

// Whether the file system cannot exchange two paths in one step: NFS and others do not know the flag, and an old
// kernel the call.
bool refusesExchange(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

bool isRegularExecutable(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

} // namespace

std::optional<QByteArray> releaseKey(const QString& bundle) { return keyIn(Bundle(resourcesOf(bundle))); }

void removeLeftovers(const QString& bundle, const ToolStop* stop) {
    const QString folder = QFileInfo(QDir::cleanPath(QFileInfo(bundle).absoluteFilePath())).absolutePath();
    const Descriptor beside(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!beside.valid())
        return;
    const QStringList names =
        QDir(folder).entryList({kWorkPrefix + QStringLiteral("*")},
                               QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (stop && stop->stopped())
            return;
        if (!isWorkName(name))
            continue;
        // Only a folder made as an install makes it, and none that an install under way holds.
        const Descriptor work = openOwnFolder(beside.get(), QFile::encodeName(name), kWorkMode);
        if (!work.valid())
            continue;
        Descriptor lock = lockWork(work.get());
        if (lock.valid())
            removeWork(folder + QLatin1Char('/') + name, work.get(), std::move(lock), stop);
    }
}

bool canReplace(const QString& bundle) {
    const QString parent = QFileInfo(QDir::cleanPath(bundle)).absolutePath();
    if (::access(QFile::encodeName(parent).constData(), W_OK) != 0)
        return false;
    return releaseKey(bundle).has_value();
}

// The few functions of the system's cryptography library that check a signature. The library is loaded when the
// first archive is checked, not at start: a running copy that never updates keeps its memory for other things.
struct Crypto {
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) freeKey = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&EVP_DigestVerify) verify = nullptr;

    // The loaded functions; none when the library or one of them is missing (said once in the system log).
    static const Crypto* loaded() {
        // Made once, by whichever thread checks first; the library stays loaded for the run.
        static const std::optional<Crypto> crypto = load();
        return crypto ? &*crypto : nullptr;
    }

private:
    static std::optional<Crypto> load() {
        QLibrary library(QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR);
        Crypto c;
        if (library.load()) {
            const auto find = [&library](auto& function, const char* name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            };
            find(c.newRawPublicKey, "EVP_PKEY_new_raw_public_key");
            find(c.freeKey, "EVP_PKEY_free");
            find(c.newContext, "EVP_MD_CTX_new");
            find(c.freeContext, "EVP_MD_CTX_free");
            find(c.verifyInit, "EVP_DigestVerifyInit");
            find(c.verify, "EVP_DigestVerify");
        }
        if (!c.newRawPublicKey || !c.freeKey || !c.newContext || !c.freeContext || !c.verifyInit || !c.verify) {
            SystemLog::write(QStringLiteral("ombrix update: the cryptography library is missing: ") +
                             library.errorString());
            return std::nullopt;
        }
        return c;
    }
};

bool verifies(const QString& archive, const QByteArray& signature, const QByteArray& key) {
    if (signature.size() != kSignatureBytes || key.size() != kKeyBytes)
        return false;
    const Crypto* crypto = Crypto::loaded();
    if (!crypto)
        return false;
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMostArchiveBytes)
        return false;
    // Read whole rather than mapped: the signature covers the archive in one piece, and a map of a file that another
    // program shrinks meanwhile raises a signal that ends the program, where a short read is only a failed check.
    const qint64 size = file.size();
    const QByteArray bytes = file.read(size);
    if (bytes.size() != size)
        return false;
    static const uchar kNothing = 0;
    const uchar* data = size > 0 ? reinterpret_cast<const uchar*>(bytes.constData()) : &kNothing;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        crypto->newRawPublicKey(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const uchar*>(key.constData()),
                                size_t(key.size())),
        crypto->freeKey);
    if (!publicKey)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(crypto->newContext(), crypto->freeContext);
    if (!context || crypto->verifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        return false;
    return crypto->verify(context.get(), reinterpret_cast<const uchar*>(signature.constData()),
                          size_t(signature.size()), data, size_t(size)) == 1;
}

std::optional<QString> candidateFailure(const QString& candidate, const QString& version, const QByteArray& key,
                                        const Tool& tool) {
    const QString word = QStringLiteral("version");
    if (DesktopUpdate::version(version) != version)
        return word;
    const Bundle bundle(resourcesOf(candidate));
    if (keyIn(bundle) != key)
        return QStringLiteral("signature");
    if (bundle.identifier() != Bundle::builtIdentifier())
        return word;
    const QString executable = candidate + QStringLiteral("/bin/tallyport");
    if (!isRegularExecutable(executable))
        return word;
    if (bundle.shortVersion() != version)
        return word;
    Bounds bounds;
    bounds.time = kToolLimit;
    const Answer answer = tool(executable, {QStringLiteral("--version")}, bounds);
    if (answer.status != 0 || answer.text != QStringLiteral("ombrix ") + version)
        return word;
    return std::nullopt;
}

std::optional<QString> install(const QString& version, const QString& bundle, const QString& base, const Tool& tool,
                               const Unpacking& unpacking) {
    if (DesktopUpdate::version(version) != version)
        return QStringLiteral("version");
    if (!canReplace(bundle))
        return QStringLiteral("not a signed writable release");
    const std::optional<QByteArray> key = releaseKey(bundle);
    const QString installed = QDir::cleanPath(QFileInfo(bundle).absoluteFilePath());
    // What earlier installs left goes first, so that each install leaves at most its own work folder.
    removeLeftovers(installed, unpacking.stop);
    const WorkFolder work(QFileInfo(installed).absolutePath(), unpacking.stop);
    if (!work.made())
        return QStringLiteral("download folder");

    const QString archive = work.path() + QLatin1Char('/') + kArchiveName;
    const QString signature = archive + QStringLiteral(".sig");
    const QString address = base + QStringLiteral("/v") + version + QStringLiteral("/Ombrix.zip");
    // Each answer is written to its file as it arrives, and one larger than it may be fails: curl refuses an
    // announced length at once, the runner an answer that grows past it.
    for (const auto& [file, from, most] :
         {std::tuple{archive, address, kMostArchiveBytes},
          std::tuple{signature, address + QStringLiteral(".sig"), kMostSignatureBytes}}) {
        Bounds bounds;
        bounds.output = most;
        bounds.outputFile = file;
        const Answer fetched =
            tool(kInstallCurl,
                 {QStringLiteral("-fsSL"), QStringLiteral("--proto"), QStringLiteral("=https"),
                  QStringLiteral("--proto-redir"), QStringLiteral("=https"), QStringLiteral("--max-time"),
                  QStringLiteral("300"), QStringLiteral("--max-filesize"), QString::number(most), from},
                 bounds);
        if (fetched.status != 0)
            return QStringLiteral("download");
    }

    // Nothing of the archive is unpacked before it is proved to come from the holder of the release key.
    QFile signatureFile(signature);
    if (!signatureFile.open(QIODevice::ReadOnly))
        return QStringLiteral("signature");
    const QByteArray signatureBytes = signatureFile.read(kSignatureBytes + 1);
    if (!verifies(archive, signatureBytes, *key))
        return QStringLiteral("signature");

    if (!unpack(archive, work.path(), unpacking))
        return QStringLiteral("unzip");
    const QString candidate = work.path() + QLatin1Char('/') + kBundleName;

    if (const auto failure = candidateFailure(candidate, version, *key, tool))
        return failure;

    // One exchange: the new tree takes the installed path and the old one leaves with the work folder.
    const QByteArray from = QFile::encodeName(candidate);
    const QByteArray to = QFile::encodeName(installed);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return std::nullopt;
    if (const int error = errno; !refusesExchange(error))
        return QStringLiteral("replace: ") + QString::number(error);
    // Two renames where the file system refuses the exchange: the installed tree waits in the work folder, under its
    // own name, until the new one stands at its path. Should the second fail, the work folder's removal puts it back;
    // should the program end between them, the next start does.
    const QString keptFolder = work.path() + QLatin1Char('/') + kKeptName;
    const QByteArray kept = QFile::encodeName(keptFolder + QLatin1Char('/') + QFileInfo(installed).fileName());
    if (::mkdir(QFile::encodeName(keptFolder).constData(), 0700) != 0 || ::rename(to.constData(), kept.constData()) != 0 ||
        ::rename(from.constData(), to.constData()) != 0)
        return QStringLiteral("replace: ") + QString::number(errno);
    return std::nullopt;
}

} // namespace ombrix::DesktopUpdate
