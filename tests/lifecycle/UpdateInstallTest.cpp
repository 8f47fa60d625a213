#include "lifecycle/DesktopUpdate.h"

#include "UpdateTestKit.h"
#include "support/LoggedLines.h"
#include "support/TestSupport.h"
#include "support/ThreadSyscalls.h"

#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ombrix {
namespace {

using test::makeBundle;
using test::readFile;
using test::ReleaseShape;
using test::writeFile;

// Waits for the names `steps` to come to exist one inside the other under `top`, as inotify tells (a step ending in
// "*" stands for any name that begins with what comes before it): true once the last one is there, false when the
// descriptor `ended` becomes readable first. Nothing else ends the wait: what makes the names is bounded itself, and
// tells `ended` when it is over, however slow the machine.
bool arrives(const QString& top, const QStringList& steps, int ended) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0)
        return false;
    QString folder = top;
    bool reached = true;
    for (const QString& step : steps) {
        const auto matches = [&step](const QString& name) {
            return step.endsWith('*') ? name.startsWith(step.chopped(1)) : name == step;
        };
        const int watched = ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
        // What came before the watch began is in the listing, what comes after in the events.
        std::optional<QString> found;
        for (const QString& name :
             QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            if (matches(name))
                found = name;
        while (watched >= 0 && !found) {
            pollfd waits[] = {{watch, POLLIN, 0}, {ended, POLLIN, 0}};
            if (::poll(waits, 2, -1) <= 0 && errno != EINTR)
                break;
            if (!(waits[0].revents & POLLIN)) {
                if (waits[1].revents & POLLIN)
                    break;
                continue;
            }
            alignas(inotify_event) char events[4096];
            const ssize_t length = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->wd == watched && event->len > 0 && matches(QFile::decodeName(event->name)))
                    found = QFile::decodeName(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        if (!found) {
            reached = false;
            break;
        }
        ::inotify_rm_watch(watch, watched);
        folder += '/' + *found;
    }
    ::close(watch);
    return reached;
}

// The entries a removal touched, told from the supervising thread.
class Entries {
public:
    // Answers how many different entries are known now.
    qsizetype add(const QString& entry) {
        const std::lock_guard locked(m_lock);
        m_entries.insert(entry);
        return m_entries.size();
    }
    qsizetype count() const {
        const std::lock_guard locked(m_lock);
        return m_entries.size();
    }

private:
    mutable std::mutex m_lock;
    QSet<QString> m_entries;
};

// The rename calls of this machine: rename(2) and renameat(2) themselves where it has them, renameat2(2) everywhere.
std::vector<test::ThreadSyscalls::Watched> renameCalls() {
    return {
#ifdef SYS_rename
        {SYS_rename},
#endif
#ifdef SYS_renameat
        {SYS_renameat},
#endif
        {SYS_renameat2}};
}

// Whether a held call is an exchange of two paths in one step.
bool isExchange(const test::ThreadSyscalls::Call& call) {
    return call.number == SYS_renameat2 && (call.arguments[4] & RENAME_EXCHANGE);
}

// The paths a held plain rename moves from and to, a name relative to a folder's descriptor read as the path it
// leads to; none for other calls.
std::optional<std::pair<QString, QString>> renamed(const test::ThreadSyscalls::Call& call) {
#ifdef SYS_rename
    if (call.number == SYS_rename)
        return std::pair{QFile::decodeName(call.text(0)), QFile::decodeName(call.text(1))};
#endif
    const auto path = [&call](int fdIndex, int nameIndex) {
        const QByteArray name = call.text(nameIndex);
        return name.startsWith('/') ? QFile::decodeName(name) : call.pathAt(fdIndex, nameIndex);
    };
#ifdef SYS_renameat
    if (call.number == SYS_renameat)
        return std::pair{path(0, 1), path(2, 3)};
#endif
    if (call.number == SYS_renameat2 && !isExchange(call))
        return std::pair{path(0, 1), path(2, 3)};
    return std::nullopt;
}

// Whether the caller's descriptor `fd` is open for writing, as /proc tells.
bool openForWriting(const test::ThreadSyscalls::Call& call, quint64 fd) {
    QFile info("/proc/" + QString::number(call.caller) + "/fdinfo/" + QString::number(int(fd)));
    if (!info.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : info.readAll().split('\n'))
        if (line.startsWith("flags:"))
            return (line.mid(6).trimmed().toInt(nullptr, 8) & O_ACCMODE) != O_RDONLY;
    return false;
}

// A home on NFS, as its client answers the calls an install makes: an exclusive lock is a lock of the whole file on
// the server, taken only on a descriptor open for writing (EBADF otherwise), and two paths are never exchanged in one
// step (EINVAL).
struct NfsHome {
    static std::vector<test::ThreadSyscalls::Watched> calls() {
        std::vector<test::ThreadSyscalls::Watched> watched = renameCalls();
        watched.push_back({SYS_flock});
        return watched;
    }
    static int answer(const test::ThreadSyscalls::Call& call) {
        if (call.number == SYS_flock)
            return (call.arguments[1] & LOCK_EX) && !openForWriting(call, call.arguments[0]) ? EBADF : 0;
        return isExchange(call) ? EINVAL : 0;
    }
};

// An installed copy at version 1.0 signed with the test key, and a server offering 1.4.0.
class UpdateInstall : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists("/usr/bin/bsdtar")) << "libarchive-tools is needed";
        opt = home.path() + "/opt";
        installed = makeBundle(opt, {"1.0", OMBRIX_BUNDLE_IDENTIFIER, key.publicText(), {}});
    }

    // Publishes an archive of the bundle made by `shape` (or of the given entries under `stage`) and its signature.
    void publish(const QString& version, const QByteArray& archive, std::optional<QByteArray> signature = {}) {
        server.put("/v" + version + "/Ombrix.zip", archive);
        server.put("/v" + version + "/Ombrix.zip.sig", signature.value_or(key.sign(archive)));
    }
    QByteArray release(const ReleaseShape& shape) {
        QTemporaryDir stage;
        makeBundle(stage.path(), shape);
        test::zip(stage.path(), stage.path() + "/out.zip");
        return readFile(stage.path() + "/out.zip");
    }
    ReleaseShape good() const { return {"1.4.0", OMBRIX_BUNDLE_IDENTIFIER, key.publicText(), {}}; }

    std::optional<QString> install(const QString& version, const QString& base = {}) {
        return DesktopUpdate::install(version, installed, base.isEmpty() ? server.base() : base,
                                      &DesktopUpdate::output);
    }
    // `install` on a thread whose calls `watched` go to `decide` first.
    std::optional<QString> installAnswering(const std::vector<test::ThreadSyscalls::Watched>& watched,
                                            const test::ThreadSyscalls::Decide& decide) {
        test::ThreadSyscalls syscalls(decide);
        std::optional<QString> answer = "the filter was refused";
        std::thread installing([&] {
            if (syscalls.watch(watched))
                answer = install("1.4.0");
        });
        installing.join();
        return answer;
    }
    // What lies beside the installed copy: nothing but the copy itself once an install has ended.
    QStringList beside() const { return QDir(opt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
    // The work folder an install left beside the copy, or nothing.
    std::optional<QString> leftWork() const {
        const QStringList left = QDir(opt).entryList({".ombrix-update-*"}, QDir::Dirs | QDir::Hidden);
        return left.size() == 1 ? std::optional(opt + "/" + left.first()) : std::nullopt;
    }
    bool inWork(const QString& path) const { return path.startsWith(opt + "/.ombrix-update-"); }
    // A genuine release holding `files` more files, and last a device, which ends its unpacking once all else is in.
    QByteArray refusedAtItsEnd(int files) const { return test::refusedAtItsEnd(good(), files); }
    QByteArray installedInfo() const { return readFile(installed + "/share/ombrix/Info.json"); }

    QTemporaryDir home;
    test::TestKey key;
    test::UpdateServer server;
    QString opt;
    QString installed;
};

TEST_F(UpdateInstall, AVerifiedReleaseIsSwappedInAndTheWorkFolderGoes) {
    publish("1.4.0", release(good()));
    EXPECT_EQ(install("1.4.0"), std::nullopt);
    EXPECT_TRUE(installedInfo().contains("\"1.4.0\""));
    EXPECT_EQ(DesktopUpdate::output(installed + "/bin/tallyport", {"--version"}).text, "ombrix 1.4.0");
    EXPECT_EQ(beside(), QStringList{"Ombrix"}) << "the old tree left with the work folder";
}

TEST_F(UpdateInstall, EveryFailureAnswersItsWordAndLeavesTheInstalledCopyAlone) {
    const QByteArray before = installedInfo();
    test::TestKey stranger;
    ReleaseShape otherKey = good();
    otherKey.key = stranger.publicText();
    ReleaseShape noKey = good();
    noKey.key = std::nullopt;
    ReleaseShape otherId = good();
    otherId.identifier = "app.elsewhere.desktop";
    ReleaseShape otherVersion = good();
    otherVersion.version = "1.4.1";
    ReleaseShape upperCase = good();
    upperCase.says = "Ombrix 1.4.0";
    const QByteArray archive = release(good());

    const struct {
        const char* name;
        std::function<void()> serve;
        QString base;
        const char* word;
    } cases[] = {
        {"no archive at all", [] {}, {}, "download"},
        {"a redirect to plain http", [&] { publish("1.4.0", archive); }, server.base() + "/redirect", "download"},
        {"a signature by another key", [&] { publish("1.4.0", archive, stranger.sign(archive)); }, {}, "signature"},
        {"a signature of the wrong length",
         [&] { publish("1.4.0", archive, key.sign(archive) + "x"); },
         {},
         "signature"},
        {"a truncated archive",
         [&] { publish("1.4.0", archive.left(archive.size() / 2), key.sign(archive)); },
         {},
         "signature"},
        {"garbage signed by the key", [&] { publish("1.4.0", "<html>not a zip</html>"); }, {}, "unzip"},
        {"a candidate with another key", [&] { publish("1.4.0", release(otherKey)); }, {}, "signature"},
        {"a candidate with no key", [&] { publish("1.4.0", release(noKey)); }, {}, "signature"},
        {"a candidate with another identifier", [&] { publish("1.4.0", release(otherId)); }, {}, "version"},
        {"a candidate of another version", [&] { publish("1.4.0", release(otherVersion)); }, {}, "version"},
        {"a candidate answering in another case", [&] { publish("1.4.0", release(upperCase)); }, {}, "version"},
    };
    for (const auto& c : cases) {
        QDir(server.root()).removeRecursively();
        c.serve();
        EXPECT_EQ(install("1.4.0", c.base), QString::fromUtf8(c.word)) << c.name;
        EXPECT_EQ(installedInfo(), before) << c.name;
        EXPECT_EQ(beside(), QStringList{"Ombrix"}) << c.name << ": no work folder left";
    }
}

TEST_F(UpdateInstall, ArchivesThatReachOutOfTheirFolderAreRefused) {
    // Signed by the key, as a stolen release key would allow: unpacking must still not write outside.
    QTemporaryDir stage;
    const QString outside = home.path() + "/outside";
    QDir().mkpath(outside);
    makeBundle(stage.path() + "/links", good());
    QDir(stage.path() + "/links/Ombrix").removeRecursively();
    QDir().mkpath(stage.path() + "/links/Ombrix");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(stage.path() + "/links/Ombrix/share").constData()),
              0);
    writeFile(stage.path() + "/files/Ombrix/share/planted", "x");
    QStringList arguments{"--format",
                          "zip",
                          "-c",
                          "-f",
                          stage.path() + "/through.zip",
                          "-C",
                          stage.path() + "/links",
                          "Ombrix/share",
                          "-C",
                          stage.path() + "/files",
                          "Ombrix/share/planted"};
    ASSERT_EQ(test::runTool("/usr/bin/bsdtar", arguments), 0);
    writeFile(stage.path() + "/up/planted", "x");
    arguments = {
        "--format",           "zip",    "-c", "-f", stage.path() + "/dots.zip", "-s", ",^,Ombrix/../../,", "-C",
        stage.path() + "/up", "planted"};
    ASSERT_EQ(test::runTool("/usr/bin/bsdtar", arguments), 0);

    for (const char* name : {"through.zip", "dots.zip"}) {
        QDir(server.root()).removeRecursively();
        publish("1.4.0", readFile(stage.path() + "/" + name));
        EXPECT_EQ(install("1.4.0"), "unzip") << name;
        EXPECT_FALSE(QFile::exists(outside + "/planted")) << name;
        EXPECT_FALSE(QFile::exists(home.path() + "/planted")) << name;
        EXPECT_FALSE(QFile::exists(opt + "/planted")) << name;
        EXPECT_EQ(beside(), QStringList{"Ombrix"}) << name;
    }
}

TEST_F(UpdateInstall, AbsoluteEntriesAndLinksLeadingOutAreRefusedBeforeTheSwap) {
    const QByteArray before = installedInfo();
    // Each a genuine signed release with one thing added that leads out of its folder once installed.
    using Links = QList<std::pair<QString, QString>>; // where in Ombrix/, and the target as written
    const auto linked = [&](const Links& links) {
        QTemporaryDir stage;
        makeBundle(stage.path(), good());
        for (const auto& [at, target] : links)
            EXPECT_EQ(::symlink(QFile::encodeName(target).constData(),
                                QFile::encodeName(stage.path() + "/Ombrix/" + at).constData()),
                      0);
        test::zip(stage.path(), stage.path() + "/out.zip");
        return readFile(stage.path() + "/out.zip");
    };
    const auto absolute = [&] {
        // Entries named "/Ombrix/…": bsdtar would take them in without their leading "/".
        QTemporaryDir stage;
        makeBundle(stage.path(), good());
        const QString archive = stage.path() + "/out.zip";
        EXPECT_EQ(test::runTool("/usr/bin/bsdtar", {"--format", "zip", "-c", "-P", "-f", archive, "-s",
                                                    ",^" + stage.path() + "/,/,", stage.path() + "/Ombrix"}),
                  0);
        return readFile(archive);
    };
    const struct {
        const char* name;
        QByteArray archive;
    } cases[] = {
        {"entries with absolute paths", absolute()},
        {"a link to an absolute path", linked({{"share/elsewhere", "/etc"}})},
        {"a link that climbs out", linked({{"up", "../.."}})},
        {"a link that climbs out through another", linked({{"here", "."}, {"out", "here/.."}})},
        {"a link that climbs out past a name not there", linked({{"out", "later/../.."}})},
    };
    for (const auto& c : cases) {
        QDir(server.root()).removeRecursively();
        publish("1.4.0", c.archive);
        EXPECT_EQ(install("1.4.0"), "unzip") << c.name;
        EXPECT_EQ(installedInfo(), before) << c.name;
        EXPECT_EQ(beside(), QStringList{"Ombrix"}) << c.name;
    }

    // Links that stay inside are part of a release like any file.
    QDir(server.root()).removeRecursively();
    publish("1.4.0", linked({{"bin/again", "tallyport"}, {"share/ombrix/tools", "../../bin"}}));
    EXPECT_EQ(install("1.4.0"), std::nullopt);
    EXPECT_EQ(QFile::symLinkTarget(installed + "/bin/again"), installed + "/bin/tallyport");
}

TEST_F(UpdateInstall, ArchivesThatAreNotOneFolderOfFilesAreRefusedAndTheCopyStays) {
    const QByteArray before = installedInfo();
    // A genuine release lies outside, so that only the shape of the archive is wrong.
    const QString elsewhere = makeBundle(home.path() + "/elsewhere", good());
    const auto link = [](const QString& target, const QString& at) {
        EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0) << at.toStdString();
    };
    // A signed archive of what `build` lays out in a stage, in `format`.
    const auto archive = [&](const std::function<void(const QString&)>& build, const QStringList& entries,
                             const QString& format = "zip") {
        QTemporaryDir stage;
        build(stage.path());
        QStringList arguments{"--format", format, "-c", "-f", stage.path() + "/out", "-C", stage.path()};
        arguments += entries;
        EXPECT_EQ(test::runTool("/usr/bin/bsdtar", arguments), 0);
        return readFile(stage.path() + "/out");
    };
    const auto genuine = [&](const QString& stage) { makeBundle(stage, good()); };
    // A genuine release whose directory calls one more, empty entry a device or a pipe: a zip may say any kind,
    // though no archiver puts those in one.
    const auto holdingOne = [&](quint32 mode) {
        const QByteArray zip = archive(
            [&](const QString& stage) {
                genuine(stage);
                writeFile(stage + "/Ombrix/bin/other", "");
            },
            {"Ombrix"});
        return test::withMode(zip, "Ombrix/bin/other", mode);
    };
    const struct {
        const char* name;
        QByteArray archive;
    } cases[] = {
        {"the folder a link to an absolute path",
         archive([&](const QString& stage) { link(elsewhere, stage + "/Ombrix"); }, {"Ombrix"})},
        {"the folder a link that climbs out",
         // From the work folder beside the installed copy, two levels up is the home folder.
         archive([&](const QString& stage) { link("../../elsewhere/Ombrix", stage + "/Ombrix"); }, {"Ombrix"})},
        {"the folder a link to a sibling",
         archive(
             [&](const QString& stage) {
                 makeBundle(stage, good(), "Real");
                 link("Real", stage + "/Ombrix");
             },
             {"Ombrix", "Real"})},
        {"a second name at the top",
         archive(
             [&](const QString& stage) {
                 genuine(stage);
                 writeFile(stage + "/Extra/notes", "x");
             },
             {"Ombrix", "Extra"})},
        {"a device", holdingOne(S_IFCHR | 0666)},
        {"a tar archive of a genuine release", archive(genuine, {"Ombrix"}, "pax")},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.archive.isEmpty()) << c.name;
        QDir(server.root()).removeRecursively();
        publish("1.4.0", c.archive);
        EXPECT_EQ(install("1.4.0"), "unzip") << c.name;
        EXPECT_FALSE(QFileInfo(installed).isSymLink()) << c.name;
        EXPECT_EQ(installedInfo(), before) << c.name;
        EXPECT_EQ(beside(), QStringList{"Ombrix"}) << c.name;
    }

    // What the directory calls a pipe the archive library reads as a plain file: no pipe lands in the installed copy.
    QDir(server.root()).removeRecursively();
    publish("1.4.0", holdingOne(S_IFIFO | 0644));
    EXPECT_EQ(install("1.4.0"), std::nullopt);
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(installed + "/bin/other").constData(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_size, 0);
}

// The bound is lowered to a few megabytes here; the releases hold a file of zeros past it that their archive carries
// in a few kilobytes, or more folders than the bound leaves room for, as a hostile one would carry gigabytes.
TEST_F(UpdateInstall, UnpackingWritesNoMoreThanItsBoundWhateverTheArchiveLists) {
    constexpr qint64 kBound = 2 * 1024 * 1024;
    // What any folder, file or link takes on disk, whatever it holds.
    constexpr qint64 kBlock = 4096;
    DesktopUpdate::Unpacking lowered;
    lowered.most = kBound;
    const QByteArray before = installedInfo();
    // A genuine release with more laid out in it by `add`, zipped with the names bsdtar's substitution `rename` gives.
    const auto releaseWith = [&](const std::function<void(const QString&)>& add, const QString& rename = {}) {
        QTemporaryDir stage;
        makeBundle(stage.path(), good());
        add(stage.path() + "/Ombrix");
        QStringList arguments{"--format", "zip", "-c", "-f", stage.path() + "/out.zip", "-C", stage.path()};
        if (!rename.isEmpty())
            arguments += {"-s", rename};
        EXPECT_EQ(test::runTool("/usr/bin/bsdtar", arguments + QStringList{"Ombrix"}), 0);
        return readFile(stage.path() + "/out.zip");
    };
    const auto holding = [&](qint64 size) {
        return releaseWith([&](const QString& bundle) {
            QFile big(bundle + "/share/big");
            EXPECT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(size));
        });
    };
    // What the unpacking made of `folder`: a block for it and for everything in it, and the bytes of its files.
    const auto taken = [](const QString& folder) {
        if (!QFileInfo::exists(folder))
            return qint64(0);
        qint64 bytes = kBlock;
        QDirIterator walk(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            walk.next();
            const QFileInfo info = walk.fileInfo();
            bytes += kBlock + (info.isFile() && !info.isSymLink() ? info.size() : 0);
        }
        return bytes;
    };
    const QByteArray past = holding(4 * kBound);
    const QByteArray genuine = release(good());
    QString chain;
    for (int i = 0; i < 3000; ++i)
        chain += "d/";
    const QByteArray deep = releaseWith([](const QString& bundle) { writeFile(bundle + "/share/deep", "x"); },
                                        ",^Ombrix/share/deep$,Ombrix/share/" + chain + "deep,");
    const struct {
        const char* name;
        QByteArray archive;
    } cases[] = {
        {"a zip written as a stream and cut before its directory, every size listed as 0",
         test::streamedWithoutDirectory(past)},
        {"a directory listing 0 bytes for files with data", test::listingSaysZero(past)},
        {"more than the bound, listed as it is", past},
        {"more folders than the bound allows", releaseWith([](const QString& bundle) {
             for (int i = 0; i < int(kBound / kBlock) + 1; ++i)
                 QDir().mkpath(bundle + "/share/empty/" + QString::number(i));
         })},
        {"one entry under 3,000 folders", deep},
        {"an end listing a million entries", test::listingEntries(genuine, 1'000'000)},
        {"a directory holding a record more than its end lists", test::withRecordAgain(genuine)},
    };
    for (const auto& c : cases) {
        EXPECT_LT(c.archive.size(), kBound / 8) << c.name;
        // Unpacked alone into a folder that stays afterwards: nothing past the bound is there.
        QTemporaryDir into;
        writeFile(into.path() + "/Ombrix.zip", c.archive);
        EXPECT_FALSE(DesktopUpdate::unpack(into.path() + "/Ombrix.zip", into.path(), lowered)) << c.name;
        EXPECT_LE(taken(into.path() + "/Ombrix"), kBound) << c.name;

        QDir(server.root()).removeRecursively();
        publish("1.4.0", c.archive);
        EXPECT_EQ(DesktopUpdate::install("1.4.0", installed, server.base(), &DesktopUpdate::output, lowered), "unzip")
            << c.name;
        EXPECT_EQ(installedInfo(), before) << c.name;
        EXPECT_EQ(beside(), QStringList{"Ombrix"}) << c.name;
    }

    // Well within the whole bound too, an entry deeper than a release runs is refused before a folder of it is made.
    {
        QTemporaryDir into;
        writeFile(into.path() + "/Ombrix.zip", deep);
        EXPECT_FALSE(DesktopUpdate::unpack(into.path() + "/Ombrix.zip", into.path()));
        EXPECT_FALSE(QFileInfo::exists(into.path() + "/Ombrix/share/d"));
    }

    // A release that holds nearly all the bound goes in whole, its few other entries taking their blocks of the rest;
    // so does one whose end comes in zip64 records, listing what its directory holds.
    const QByteArray nearly = holding(kBound - 16 * kBlock);
    for (const QByteArray& archive : {nearly, test::listingEntries(nearly, test::zipEntries(nearly).size())}) {
        QDir(server.root()).removeRecursively();
        publish("1.4.0", archive);
        EXPECT_EQ(DesktopUpdate::install("1.4.0", installed, server.base(), &DesktopUpdate::output, lowered),
                  std::nullopt);
        EXPECT_EQ(QFileInfo(installed + "/share/big").size(), kBound - 16 * kBlock);
    }
}

// Links leading a long way round, 60 folders down: each climbs ten folders and comes down again to the next one, in
// chains of 32 that end at a file. Every one stays inside, and a check that resolved them on disk would take seconds.
// The release answers another version, so that however late the stop comes, it is never installed.
TEST_F(UpdateInstall, AStopEndsAnInstallOfManyLinksAtOnce) {
    // The stop waits on inotify for the last entry; without one the wait would end at once, before the unpacking. The
    // instance is held from here until that wait opens its own.
    test::InotifyHold inotify;
    if (!inotify.missing().isEmpty())
        GTEST_SKIP() << inotify.missing().toStdString();
    constexpr int kLinks = 2000;
    constexpr int kChain = 32;
    QTemporaryDir stage;
    ReleaseShape otherAnswer = good();
    otherAnswer.says = "ombrix 1.3.9";
    makeBundle(stage.path(), otherAnswer);
    const QString down = stage.path() + "/Ombrix/share" + QString("/d").repeated(59);
    QDir().mkpath(down);
    writeFile(down + "/end", "");
    const QString round = QString("../").repeated(10) + QString("d/").repeated(10);
    for (int i = 0; i < kLinks; ++i) {
        const QString next = (i + 1) % kChain ? "l" + QString::number(i + 1) : QString("end");
        ASSERT_EQ(::symlink(QFile::encodeName(round + next).constData(),
                            QFile::encodeName(down + "/l" + QString::number(i)).constData()),
                  0);
    }
    // Written last, and a link: once it is there, nothing of the archive is left to read or write.
    QDir().mkpath(stage.path() + "/last/Ombrix");
    ASSERT_EQ(::symlink("share", QFile::encodeName(stage.path() + "/last/Ombrix/last").constData()), 0);
    ASSERT_EQ(test::runTool("/usr/bin/bsdtar", {"--format", "zip", "-c", "-f", stage.path() + "/out.zip", "-C",
                                                stage.path(), "Ombrix", "-C", stage.path() + "/last", "Ombrix/last"}),
              0);
    publish("1.4.0", readFile(stage.path() + "/out.zip"));
    const QByteArray before = installedInfo();

    // Stopped as the controller stops it when the program quits.
    DesktopUpdate::ToolStop stop;
    const DesktopUpdate::Tool stoppable = [&stop](const QString& path, const QStringList& arguments,
                                                  const DesktopUpdate::Bounds& bounds) {
        DesktopUpdate::Bounds stopped = bounds;
        stopped.stop = &stop;
        return DesktopUpdate::output(path, arguments, stopped);
    };
    DesktopUpdate::Unpacking unpacking;
    unpacking.stop = &stop;
    // Once stopped, the install goes no further: of its work folder, no more than the entry under way when the stop
    // came is removed.
    std::atomic<bool> stopped = false;
    Entries removedAfter;
    test::ThreadSyscalls syscalls([&](const test::ThreadSyscalls::Call& call) {
        if (stopped && inWork(call.pathOf(call.arguments[0])))
            removedAfter.add(call.pathAt(0, 1));
        return 0;
    });
    const int ended = ::eventfd(0, EFD_CLOEXEC);
    std::optional<QString> answer;
    inotify.release();
    std::thread installing([&] {
        if (syscalls.watch({{SYS_unlinkat}}))
            answer = DesktopUpdate::install("1.4.0", installed, server.base(), stoppable, unpacking);
        ::eventfd_write(ended, 1);
    });
    const bool unpacked = arrives(opt, {".ombrix-update-*", "Ombrix", "last"}, ended);
    stop.stop();
    stopped = true;
    installing.join();
    ::close(ended);

    ASSERT_TRUE(unpacked) << "the install ended before its last entry was unpacked: "
                          << answer.value_or("installed").toStdString();
    EXPECT_EQ(answer, "version");
    EXPECT_LE(removedAfter.count(), 1) << "the work folder was still being removed after the stop";
    EXPECT_EQ(installedInfo(), before);
    // What the stop left goes with the next start's leftovers.
    DesktopUpdate::removeLeftovers(installed);
    EXPECT_EQ(beside(), QStringList{"Ombrix"});
}

// Stopped while it removes a large work folder (a refused release of thousands of files), the install removes nothing
// more: the stop is seen before the next entry, the log says the rest waits, and the next start takes it away.
TEST_F(UpdateInstall, AStopEndsTheRemovalOfTheWorkFolderBeforeItsNextEntry) {
    constexpr int kFiles = 2000;
    publish("1.4.0", refusedAtItsEnd(kFiles));
    DesktopUpdate::ToolStop stop;
    DesktopUpdate::Unpacking unpacking;
    unpacking.stop = &stop;
    // The quit comes with the removal's first entry.
    Entries removed;
    test::ThreadSyscalls syscalls([&](const test::ThreadSyscalls::Call& call) {
        if (inWork(call.pathOf(call.arguments[0])) && removed.add(call.pathAt(0, 1)) == 1)
            stop.stop();
        return 0;
    });
    const test::LoggedLines logged;
    std::optional<QString> answer;
    std::thread installing([&] {
        if (syscalls.watch({{SYS_unlinkat}}))
            answer = DesktopUpdate::install("1.4.0", installed, server.base(), &DesktopUpdate::output, unpacking);
    });
    installing.join();

    EXPECT_EQ(answer, "unzip");
    EXPECT_EQ(removed.count(), 1) << "entries went after the stop";
    const std::optional<QString> work = leftWork();
    ASSERT_TRUE(work);
    EXPECT_GE(QDir(*work + "/Ombrix/share/many").entryList(QDir::Files).size(), kFiles - 1);
    EXPECT_EQ(logged.lines(), QStringList{"ombrix update: the rest goes at the next start: " + *work});

    DesktopUpdate::removeLeftovers(installed);
    EXPECT_EQ(beside(), QStringList{"Ombrix"});
}

// A folder of the work folder that cannot be listed, as on a failing disk, ends its removal instead of having it try
// that folder for ever (here the listing recovers after a hundred tries, so that such a loop ends in a failed
// expectation): the install answers, the log says what stayed and why, and the next start takes it away.
TEST_F(UpdateInstall, AWorkFolderThatCannotBeListedEndsItsRemovalAndIsSaid) {
    publish("1.4.0", refusedAtItsEnd(0));
    std::atomic<int> listings = 0;
    test::ThreadSyscalls syscalls([&](const test::ThreadSyscalls::Call& call) {
        const QString path = call.pathOf(call.arguments[0]);
        if (!inWork(path) || !path.endsWith("/Ombrix"))
            return 0;
        return ++listings <= 100 ? EIO : 0;
    });
    const test::LoggedLines logged;
    std::optional<QString> answer;
    std::thread installing([&] {
        if (syscalls.watch({{SYS_getdents64}}))
            answer = install("1.4.0");
    });
    installing.join();

    EXPECT_EQ(answer, "unzip");
    EXPECT_EQ(listings, 1);
    const std::optional<QString> work = leftWork();
    ASSERT_TRUE(work);
    EXPECT_TRUE(QFileInfo::exists(*work + "/Ombrix/share/ombrix/Info.json"));
    EXPECT_EQ(logged.lines(),
              (QStringList{"ombrix: a folder could not be listed and stays: " + *work + "/Ombrix: " +
                               QString::fromLocal8Bit(std::strerror(EIO)),
                           "ombrix update: the work folder stayed: " + *work}));

    DesktopUpdate::removeLeftovers(installed);
    EXPECT_EQ(beside(), QStringList{"Ombrix"});
}

// A work folder beside `opt` made as an install makes it: its name's unique part and its mode are mkdtemp's.
QString workFolder(const QString& opt) {
    QByteArray pattern = QFile::encodeName(opt + "/.ombrix-update-XXXXXX");
    // Failed, the pattern names a folder that no sweep takes.
    if (!::mkdtemp(pattern.data()))
        ADD_FAILURE() << "no work folder: " << std::strerror(errno);
    return QFile::decodeName(pattern);
}

// What installs left beside the installed copy goes at the next start, however deep it runs; a work folder that an
// install under way holds stays, as does what a link of that name leads to.
TEST_F(UpdateInstall, TheNextStartTakesAwayWhatInstallsLeftButNotAnInstallUnderWay) {
    const QString outside = home.path() + "/outside";
    writeFile(outside + "/kept", "x");
    writeFile(workFolder(opt) + "/Ombrix/share" + QString("/d").repeated(70) + "/file", "x");
    const QString busyWork = workFolder(opt);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(opt + "/.ombrix-update-link01").constData()),
              0);
    // Held as an install holds it: the lock of the file in it, opened for writing as NFS wants it.
    const int busy = ::open(QFile::encodeName(busyWork + "/lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    QStringList expected{"Ombrix", QFileInfo(busyWork).fileName(), ".ombrix-update-link01"};
    expected.sort();

    DesktopUpdate::removeLeftovers(installed);
    QStringList left = beside();
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(QFileInfo::exists(outside + "/kept"));

    // Once that install ends, its folder goes with the next leftovers.
    ::close(busy);
    DesktopUpdate::removeLeftovers(installed);
    expected.removeOne(QFileInfo(busyWork).fileName());
    left = beside();
    left.sort();
    EXPECT_EQ(left, expected);
}

// A zip64 end record leads to one central directory, the classic end record to another that lists one more file. The
// archive library takes the zip64 record only up to 16,384 bytes, and looks for its locator only within the tail it
// searches for the end; where it would read the other directory, the archive is refused before it reads any of it.
TEST_F(UpdateInstall, ArchivesWhoseEndsLeadToTwoDirectoriesAreRefusedBeforeTheyAreRead) {
    const QByteArray genuine = release(good());
    const QByteArray planted = "Ombrix/share/planted";
    const QByteArray before = installedInfo();
    // How much of the tail the library searches for the end record.
    constexpr qsizetype kTail = 16 * 1024;
    const struct {
        const char* name;
        QByteArray archive;
        bool installs;
    } rows[] = {
        {"a zip64 end record of 16,385 bytes", test::withHiddenDirectory(genuine, planted, kTail + 1), false},
        // A comment that puts the end record 10 bytes into the tail, and so the locator before it outside.
        {"a zip64 locator before the searched tail", test::withHiddenDirectory(genuine, planted, 4096, kTail - 22 - 10),
         false},
        {"a zip64 end record of 16,384 bytes, read alike", test::withHiddenDirectory(genuine, planted, kTail), true},
    };
    for (const auto& row : rows) {
        QDir(server.root()).removeRecursively();
        publish("1.4.0", row.archive);
        EXPECT_EQ(install("1.4.0"), row.installs ? std::nullopt : std::optional<QString>("unzip")) << row.name;
        EXPECT_FALSE(QFileInfo::exists(installed + "/share/planted")) << row.name;
        if (!row.installs) {
            EXPECT_EQ(installedInfo(), before) << row.name;
        }
        EXPECT_EQ(beside(), QStringList{"Ombrix"}) << row.name;
    }
}

// Names within the depth a release may have can still make paths longer than the system takes in one call.
TEST_F(UpdateInstall, PathsPastTheSystemsLengthInstallAndLeaveWithTheCopyTheyAreIn) {
    QTemporaryDir stage;
    makeBundle(stage.path(), good());
    writeFile(stage.path() + "/Ombrix/share/deep", "x");
    QString chain;
    for (int i = 0; i < 40; ++i)
        chain += QString(200, QChar('a' + i % 26)) + "/";
    ASSERT_GT(chain.size(), PATH_MAX);
    ASSERT_EQ(test::runTool("/usr/bin/bsdtar",
                            {"--format", "zip", "-c", "-f", stage.path() + "/out.zip", "-s",
                             ",^Ombrix/share/deep$,Ombrix/share/" + chain + "deep,", "-C", stage.path(), "Ombrix"}),
              0);
    publish("1.4.0", readFile(stage.path() + "/out.zip"));
    EXPECT_EQ(install("1.4.0"), std::nullopt);
    EXPECT_TRUE(installedInfo().contains("\"1.4.0\""));
    EXPECT_EQ(beside(), QStringList{"Ombrix"});

    // The next release takes its place, and the copy with the long paths goes whole.
    ReleaseShape next = good();
    next.version = "1.5.0";
    publish("1.5.0", release(next));
    EXPECT_EQ(install("1.5.0"), std::nullopt);
    EXPECT_TRUE(installedInfo().contains("\"1.5.0\""));
    EXPECT_EQ(beside(), QStringList{"Ombrix"});
}

// A process that the program starts while an unpacking is under way must not inherit what the unpacking holds open.
// The descriptors are read as the unpacking goes; a release whose top is one large file keeps the descriptors of its
// first step open while that file is written, and a genuine one with a large file those of every step.
TEST(UpdateUnpack, WhatAnUnpackingHoldsOpenIsNotInheritedByAProgramStartedMeanwhile) {
    constexpr qint64 kLarge = 64 * 1024 * 1024;
    QTemporaryDir stage;
    QFile top(stage.path() + "/top/Ombrix");
    QDir().mkpath(stage.path() + "/top");
    ASSERT_TRUE(top.open(QIODevice::WriteOnly) && top.resize(kLarge));
    top.close();
    test::zip(stage.path() + "/top", stage.path() + "/top.zip");
    makeBundle(stage.path() + "/genuine", {"1.4.0", OMBRIX_BUNDLE_IDENTIFIER, {}, {}});
    QFile big(stage.path() + "/genuine/Ombrix/share/big");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(kLarge));
    big.close();
    test::zip(stage.path() + "/genuine", stage.path() + "/genuine.zip");

    int seen = 0;
    for (const char* name : {"top.zip", "genuine.zip"}) {
        QTemporaryDir into;
        const QString archive = into.path() + "/Ombrix.zip";
        QFile::copy(stage.path() + "/" + name, archive);
        std::atomic<bool> done = false;
        std::thread unpacking([&] {
            DesktopUpdate::unpack(archive, into.path());
            done = true;
        });
        QStringList inherited;
        while (!done) {
            for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                char target[PATH_MAX];
                const ssize_t length =
                    ::readlink(QFile::encodeName("/proc/self/fd/" + fd).constData(), target, sizeof target);
                if (length <= 0 || !QFile::decodeName(QByteArray(target, length)).startsWith(into.path()))
                    continue;
                ++seen;
                const QByteArray info = readFile("/proc/self/fdinfo/" + fd);
                const qsizetype flags = info.indexOf("flags:");
                const QString path = QFile::decodeName(QByteArray(target, length));
                if (flags >= 0 && !(info.mid(flags + 6).trimmed().split('\n').value(0).toUInt(nullptr, 8) & O_CLOEXEC) &&
                    !inherited.contains(path))
                    inherited += path;
            }
        }
        unpacking.join();
        EXPECT_TRUE(inherited.isEmpty()) << name << ": " << inherited.join(", ").toStdString();
    }
    EXPECT_GT(seen, 0) << "no descriptor of an unpacking was ever seen";
}

TEST(UpdateUnpack, AStopOrItsTimeLimitEndsAnUnpacking) {
    QTemporaryDir stage;
    makeBundle(stage.path(), {"1.4.0", OMBRIX_BUNDLE_IDENTIFIER, {}, {}});
    const QString archive = stage.path() + "/Ombrix.zip";
    test::zip(stage.path(), archive);
    DesktopUpdate::ToolStop stop;
    stop.stop();
    DesktopUpdate::Unpacking stopped;
    stopped.stop = &stop;
    DesktopUpdate::Unpacking late;
    late.time = std::chrono::milliseconds(0);
    const struct {
        const char* name;
        DesktopUpdate::Unpacking unpacking;
        bool whole;
    } rows[] = {{"left alone", {}, true}, {"stopped", stopped, false}, {"out of time", late, false}};
    for (const auto& row : rows) {
        QTemporaryDir into;
        EXPECT_EQ(DesktopUpdate::unpack(archive, into.path(), row.unpacking), row.whole) << row.name;
    }
}

// Another program of the user may shrink the archive while it is read: the signature check and the unpacking then read
// less than they were told to, which is a failed check, where a map of the file would end the program with SIGBUS.
// The file is halved as its reading begins, between its size being taken and its first bytes read.
TEST(UpdateUnpack, AnArchiveShrunkWhileItIsReadIsAFailedCheckNotACrash) {
    test::TestKey key;
    QTemporaryDir stage;
    makeBundle(stage.path(), {"1.4.0", OMBRIX_BUNDLE_IDENTIFIER, {}, {}});
    // Bytes that do not pack, so that the archive runs well past what is read at once.
    QByteArray noise(256 * 1024, '\0');
    QRandomGenerator(63).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    writeFile(stage.path() + "/Ombrix/share/big", noise);
    const QString built = stage.path() + "/built.zip";
    test::zip(stage.path(), built);
    const QByteArray bytes = readFile(built);
    ASSERT_GT(bytes.size(), 128 * 1024);
    const QByteArray signature = key.sign(bytes);

    const struct {
        const char* name;
        std::function<bool(const QString& archive, const QString& into)> read;
    } rows[] = {
        {"the signature check",
         [&](const QString& archive, const QString&) {
             return DesktopUpdate::verifies(archive, signature, key.publicKey());
         }},
        {"the unpacking",
         [](const QString& archive, const QString& into) { return DesktopUpdate::unpack(archive, into); }},
    };
    for (const auto& row : rows) {
        QTemporaryDir into;
        const QString archive = into.path() + "/Ombrix.zip";
        writeFile(archive, bytes);
        EXPECT_TRUE(row.read(archive, into.path())) << row.name << ": whole, it is read";
        QDir(into.path() + "/Ombrix").removeRecursively();

        std::atomic<bool> halved = false;
        test::ThreadSyscalls syscalls([&](const test::ThreadSyscalls::Call& call) {
            const quint64 fd = call.number == SYS_mmap ? call.arguments[4] : call.arguments[0];
            if (!halved && call.pathOf(fd) == archive) {
                halved = true;
                EXPECT_EQ(::truncate(QFile::encodeName(archive).constData(), bytes.size() / 2), 0);
            }
            return 0;
        });
        bool read = true;
        std::thread reading([&] {
            if (syscalls.watch({{SYS_read}, {SYS_pread64}, {SYS_mmap, 4}}))
                read = row.read(archive, into.path());
        });
        reading.join();
        EXPECT_TRUE(halved) << row.name;
        EXPECT_FALSE(read) << row.name;
    }
}

TEST_F(UpdateInstall, AnswersLargerThanTheyMayBeAreFailedChecks) {
    // A version is a few bytes: a longer answer is none, and is not read to its end.
    server.put("/latest", "1.4.0\n");
    EXPECT_EQ(DesktopUpdate::latest(server.base(), &DesktopUpdate::output), "1.4.0");
    server.put("/latest", QByteArray(1024 * 1024, '1'));
    EXPECT_EQ(DesktopUpdate::latest(server.base(), &DesktopUpdate::output), std::nullopt);

    // An archive past its ceiling (lowered here) fails its download and is written no further than the ceiling.
    const QByteArray before = installedInfo();
    publish("1.4.0", release(good()));
    qint64 largest = 0;
    const DesktopUpdate::Tool lowered = [&](const QString& path, const QStringList& arguments,
                                            const DesktopUpdate::Bounds& bounds) {
        DesktopUpdate::Bounds lower = bounds;
        if (lower.outputFile)
            lower.output = 1000;
        const auto answer = DesktopUpdate::output(path, arguments, lower);
        if (lower.outputFile)
            largest = std::max(largest, QFileInfo(*lower.outputFile).size());
        return answer;
    };
    EXPECT_EQ(DesktopUpdate::install("1.4.0", installed, server.base(), lowered), "download");
    EXPECT_LE(largest, 1000);
    EXPECT_EQ(installedInfo(), before);
    EXPECT_EQ(beside(), QStringList{"Ombrix"});
}

TEST(UpdateLinks, ALinkLeadsInsideOnlyWhenItClimbsFirstAndNoHigherThanTheRelease) {
    const struct {
        const char* at;
        const char* target;
        bool inside;
    } rows[] = {
        {"bin/tp", "../share/ombrix", true},
        {"here", ".", true},
        {"bin/again", "./tallyport", true},
        {"share/ombrix/tools", "../../bin", true},
        {"share/ombrix/tools", "..//../bin/", true},
        // A loop leads nowhere, outside no more than inside.
        {"loop-a", "loop-b", true},
        {"up", "..", false},
        {"share/up", "../..", false},
        {"abs", "/etc", false},
        {"empty", "", false},
        // After a name, ".." is taken wherever that name leads: `here` may be a link to "." laid out later.
        {"out", "here/..", false},
        {"deep", "share/ombrix/../../bin", false},
        {"share/deeper", "../bin/tp/../..", false},
    };
    for (const auto& row : rows) {
        const int depth = int(QByteArray(row.at).count('/'));
        EXPECT_EQ(DesktopUpdate::leadsInside(depth, row.target), row.inside) << row.at << " -> " << row.target;
    }
}

TEST_F(UpdateInstall, NothingIsFetchedForAnInexactVersionOrACopyThatMayNotBeReplaced) {
    int runs = 0;
    const DesktopUpdate::Tool counting = [&](const QString&, const QStringList&, auto) {
        ++runs;
        return DesktopUpdate::Answer{};
    };
    for (const char* version : {"1.4.0\n", " 1.4.0", "1.4.x", ""})
        EXPECT_EQ(DesktopUpdate::install(version, installed, server.base(), counting), "version") << version;

    const QString development = makeBundle(home.path() + "/dev", {"1.0", OMBRIX_BUNDLE_IDENTIFIER, "", {}});
    const QString shortKey = makeBundle(home.path() + "/short", {"1.0", OMBRIX_BUNDLE_IDENTIFIER, "AAAA", {}});
    for (const QString& bundle : {development, shortKey}) {
        EXPECT_FALSE(DesktopUpdate::canReplace(bundle));
        EXPECT_EQ(DesktopUpdate::install("1.4.0", bundle, server.base(), counting), "not a signed writable release");
    }
    EXPECT_TRUE(DesktopUpdate::canReplace(installed));
    EXPECT_EQ(runs, 0);
}

// Runs `check` on a thread of its own that holds none of the capabilities that pass over a file's mode, as an
// unprivileged user holds none: root's thread gives them up for itself alone. Nothing runs again as another user,
// who may not reach the test program where it lies (a home that only root may enter). Answers why the thread could
// not give them up, `check` then unrun.
std::optional<std::string> withoutPassingOverModes(const std::function<void()>& check) {
    std::optional<std::string> refused;
    std::thread thread([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
        if (::syscall(SYS_capget, &header, data.data()) != 0) {
            refused = std::string("its capabilities cannot be read: ") + std::strerror(errno);
            return;
        }
        // access(2) lends root the whole permitted set, so they leave that set too, not only the effective one.
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
            auto& set = data.at(size_t(CAP_TO_INDEX(capability)));
            set.effective &= ~CAP_TO_MASK(capability);
            set.permitted &= ~CAP_TO_MASK(capability);
            set.inheritable &= ~CAP_TO_MASK(capability);
        }
        if (::syscall(SYS_capset, &header, data.data()) != 0) {
            refused = std::string("it may not give up its capabilities: ") + std::strerror(errno);
            return;
        }
        check();
    });
    thread.join();
    return refused;
}

// Root may write any folder: the check runs on a thread that may not, as an ordinary user may not.
TEST(UpdateReplace, AFolderTheUserCannotWriteIsNotReplaceable) {
    QTemporaryDir home;
    test::TestKey key;
    const QString opt = home.path() + "/opt";
    const QString installed = makeBundle(opt, {"1.0", OMBRIX_BUNDLE_IDENTIFIER, key.publicText(), {}});
    int runs = 0;
    const DesktopUpdate::Tool counting = [&](const QString&, const QStringList&, auto) {
        ++runs;
        return DesktopUpdate::Answer{};
    };
    const std::optional<std::string> refused = withoutPassingOverModes([&] {
        EXPECT_TRUE(DesktopUpdate::canReplace(installed));
        ::chmod(QFile::encodeName(opt).constData(), 0555);
        EXPECT_FALSE(DesktopUpdate::canReplace(installed));
        EXPECT_EQ(DesktopUpdate::install("1.4.0", installed, "https://127.0.0.1:9", counting),
                  "not a signed writable release");
        ::chmod(QFile::encodeName(opt).constData(), 0755);
    });
    if (refused)
        GTEST_SKIP() << "no thread may write only where a folder's mode lets it: " << *refused;
    EXPECT_EQ(runs, 0);
}

TEST_F(UpdateInstall, TheSignatureIsCheckedOnTheArchiveBytes) {
    const QString archive = home.path() + "/a.zip";
    writeFile(archive, "release bytes");
    EXPECT_TRUE(DesktopUpdate::verifies(archive, key.sign("release bytes"), key.publicKey()));
    EXPECT_FALSE(DesktopUpdate::verifies(archive, key.sign("release bytez"), key.publicKey()));
    EXPECT_FALSE(DesktopUpdate::verifies(archive, key.sign("release bytes").left(63), key.publicKey()));
    writeFile(archive, "");
    EXPECT_TRUE(DesktopUpdate::verifies(archive, key.sign(""), key.publicKey()));
    EXPECT_FALSE(DesktopUpdate::verifies(home.path() + "/missing.zip", key.sign(""), key.publicKey()));
}


// A home on NFS, and file systems that refuse one part of it: the install still takes the new release in, by two
// renames where the exchange is refused, and leaves nothing beside the copy; where no lock can be had at all it
// answers before fetching anything, and a refusal that is not of the exchange itself is a failed swap.
TEST_F(UpdateInstall, TheSwapWorksWhereTheFileSystemRefusesTheExchangeOrAFoldersLock) {
    publish("1.4.0", release(good()));
    const auto exchangeRefused = [](int error) {
        return [error](const test::ThreadSyscalls::Call& call) { return isExchange(call) ? error : 0; };
    };
    const struct {
        const char* name;
        test::ThreadSyscalls::Decide decide;
        std::optional<QString> answer;
    } rows[] = {
        {"an NFS home", &NfsHome::answer, std::nullopt},
        {"the exchange unknown to the file system", exchangeRefused(EOPNOTSUPP), std::nullopt},
        {"the exchange unknown to the kernel", exchangeRefused(ENOSYS), std::nullopt},
        {"the exchange refused for want of rights", exchangeRefused(EACCES), "replace: " + QString::number(EACCES)},
        {"no lock at all", [](const test::ThreadSyscalls::Call& call) { return call.number == SYS_flock ? ENOLCK : 0; },
         "download folder"},
    };
    for (const auto& row : rows) {
        const test::LoggedLines logged;
        makeBundle(opt, {"1.0", OMBRIX_BUNDLE_IDENTIFIER, key.publicText(), {}});
        EXPECT_EQ(installAnswering(NfsHome::calls(), row.decide), row.answer) << row.name;
        EXPECT_TRUE(installedInfo().contains(row.answer ? "\"1.0\"" : "\"1.4.0\"")) << row.name;
        EXPECT_EQ(beside(), QStringList{"Ombrix"}) << row.name;
        EXPECT_EQ(logged.lines(), QStringList{}) << row.name;
    }
}

// Whichever rename of the swap fails, the installed copy stands at its path when the install has answered, or, when
// even putting it back fails, waits in the work folder, which stays, for the next start to put it back.
TEST_F(UpdateInstall, AFailedRenameOfTheSwapLeavesTheInstalledCopyAtItsPathOrForTheNextStart) {
    publish("1.4.0", release(good()));
    const QByteArray before = installedInfo();
    const QString io = QString::number(EIO);
    enum class Fails { takingTheCopyAway, bringingTheNewOneIn, bringingTheNewOneInAndPuttingBack };
    const struct {
        const char* name;
        Fails fails;
        QString answer;
        QStringList logged;
    } rows[] = {
        {"the installed copy cannot be taken away", Fails::takingTheCopyAway, "replace: " + io, {}},
        {"the new one cannot be brought in", Fails::bringingTheNewOneIn, "replace: " + io,
         {"ombrix update: the installed copy was put back: " + installed}},
        {"the new one cannot be brought in, nor the copy put back", Fails::bringingTheNewOneInAndPuttingBack,
         "replace: " + io, {}},
    };
    for (const auto& row : rows) {
        const test::LoggedLines logged;
        const auto answer = installAnswering(NfsHome::calls(), [&](const test::ThreadSyscalls::Call& call) {
            const auto paths = renamed(call);
            if (!paths)
                return NfsHome::answer(call);
            const auto& [from, to] = *paths;
            const bool away = from == installed;
            const bool in = to == installed && inWork(from) && !from.contains("/kept/");
            const bool back = to == installed && from.contains("/kept/");
            switch (row.fails) {
            case Fails::takingTheCopyAway:
                return away ? EIO : 0;
            case Fails::bringingTheNewOneIn:
                return in ? EIO : 0;
            case Fails::bringingTheNewOneInAndPuttingBack:
                return in || back ? EIO : 0;
            }
            return 0;
        });
        EXPECT_EQ(answer, row.answer) << row.name;
        if (row.fails != Fails::bringingTheNewOneInAndPuttingBack) {
            EXPECT_EQ(installedInfo(), before) << row.name;
            EXPECT_EQ(beside(), QStringList{"Ombrix"}) << row.name;
            EXPECT_EQ(logged.lines(), row.logged) << row.name;
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(installed)) << row.name;
        const std::optional<QString> work = leftWork();
        ASSERT_TRUE(work) << row.name;
        EXPECT_EQ(readFile(*work + "/kept/Ombrix/share/ombrix/Info.json"), before) << row.name;
        EXPECT_EQ(logged.lines(), QStringList{"ombrix update: the installed copy waits in " + *work +
                                              "/kept/Ombrix: " + QString::fromLocal8Bit(std::strerror(EIO))})
            << row.name;

        DesktopUpdate::removeLeftovers(installed);
        EXPECT_EQ(installedInfo(), before) << row.name;
        EXPECT_EQ(beside(), QStringList{"Ombrix"}) << row.name;
    }
}

// The program killed on an NFS home between the two renames of its swap, the installed path empty: its next start
// puts the installed copy back before it takes the work folder away.
TEST_F(UpdateInstall, AProgramKilledBetweenTheTwoRenamesFindsTheCopyPutBackAtItsNextStart) {
    publish("1.4.0", release(good()));
    const QByteArray before = installedInfo();
    // The libraries an install loads are loaded before the fork, as a program has them after its first install: a
    // child of a threaded process runs nothing that may wait for another thread.
    DesktopUpdate::verifies(home.path() + "/none", QByteArray(64, '\0'), QByteArray(32, '\0'));
    DesktopUpdate::unpack(home.path() + "/none", home.path());
    // The child's tools answer without starting processes: curl's download is read from the server's folder, the
    // candidate's version answered as its script would.
    const DesktopUpdate::Tool served = [this](const QString& path, const QStringList& arguments,
                                              const DesktopUpdate::Bounds& bounds) {
        if (path != "/usr/bin/curl")
            return DesktopUpdate::Answer{0, QString("ombrix 1.4.0")};
        const QByteArray bytes = readFile(server.root() + arguments.last().mid(server.base().size()));
        QFile file(bounds.outputFile.value_or(QString()));
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size())
            return DesktopUpdate::Answer{};
        return DesktopUpdate::Answer{0, QString()};
    };
    std::atomic<int> renames = 0;
    test::ThreadSyscalls syscalls([&](const test::ThreadSyscalls::Call& call) {
        const bool plain = !isExchange(call) && call.number != SYS_flock;
        // The child's memory is not read from here: its second plain rename is the one that brings the new one in. It
        // is answered once the child is gone, so that it never goes ahead.
        if (plain && ++renames == 2) {
            const int child = int(::syscall(SYS_pidfd_open, call.caller, 0));
            ::syscall(SYS_pidfd_send_signal, child, SIGKILL, nullptr, 0);
            pollfd gone{child, POLLIN, 0};
            ::poll(&gone, 1, -1);
            ::close(child);
        }
        return NfsHome::answer(call);
    });
    int status = 0;
    std::thread installing([&] {
        if (!syscalls.watch(NfsHome::calls()))
            return;
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(DesktopUpdate::install("1.4.0", installed, server.base(), served) ? 1 : 0);
        ::waitpid(child, &status, 0);
    });
    installing.join();

    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the install ended on its own: " << status;
    EXPECT_FALSE(QFileInfo::exists(installed));
    const std::optional<QString> work = leftWork();
    ASSERT_TRUE(work);
    EXPECT_EQ(readFile(*work + "/kept/Ombrix/share/ombrix/Info.json"), before);
    EXPECT_TRUE(readFile(*work + "/Ombrix/share/ombrix/Info.json").contains("\"1.4.0\""));

    const test::LoggedLines logged;
    DesktopUpdate::removeLeftovers(installed);
    EXPECT_EQ(installedInfo(), before);
    EXPECT_EQ(DesktopUpdate::output(installed + "/bin/tallyport", {"--version"}).text, "ombrix 1.0");
    EXPECT_EQ(beside(), QStringList{"Ombrix"});
    EXPECT_EQ(logged.lines(), QStringList{"ombrix update: the installed copy was put back: " + installed});
    // The next install goes through.
    EXPECT_EQ(installAnswering(NfsHome::calls(), &NfsHome::answer), std::nullopt);
    EXPECT_TRUE(installedInfo().contains("\"1.4.0\""));
}

// Beside the copy lie other programs' and the user's folders too: only folders made as an install makes them (the
// name's shape, the user's alone with mode 0700) are taken, a link is never followed, and a copy kept in a work folder
// is put back wherever it is the only one, whichever copy's start sweeps.
TEST_F(UpdateInstall, TheStartTakesOnlyItsOwnFoldersAndNeverAKeptCopyThatIsTheOnlyOne) {
    // The user's own folders, each of a mode the user gave it: names of another shape, and of the very shape but
    // another mode than an install gives.
    const std::vector<std::pair<QString, mode_t>> mine{
        {".ombrix-update-notes (mine)", 0700}, {".ombrix-update-", 0700},       {".ombrix-update-abc12", 0700},
        {".ombrix-update-abc1234", 0700},      {".ombrix-update-abc-12", 0700}, {".ombrix-update-abcdé1", 0700},
        {".ombrix-update-backup", 0755},       {".ombrix-update-shared", 0770},
    };
    for (const auto& [name, mode] : mine) {
        writeFile(opt + "/" + name + "/notes.txt", "mine");
        ASSERT_EQ(::chmod(QFile::encodeName(opt + "/" + name).constData(), mode), 0) << name.toStdString();
    }
    writeFile(workFolder(opt) + "/Ombrix.zip", "x");
    // Made in a folder that passes its group on, a work folder carries the set-group bit besides its mode.
    const QString passedOn = workFolder(opt);
    writeFile(passedOn + "/Ombrix.zip", "x");
    ASSERT_EQ(::chmod(QFile::encodeName(passedOn).constData(), 02700), 0);
    // A kept copy whose installed path stands again is the old one; one whose path is empty is the only one, here of
    // another copy in the same folder.
    makeBundle(workFolder(opt) + "/kept", {"0.9", OMBRIX_BUNDLE_IDENTIFIER, key.publicText(), {}});
    makeBundle(workFolder(opt) + "/kept", {"0.8", OMBRIX_BUNDLE_IDENTIFIER, key.publicText(), {}}, "Ombrix Beta");
    // Links where a kept copy would be, to copies elsewhere whose names are free beside the installed one: `kept`
    // itself, and the copy in it.
    const QString elsewhere = home.path() + "/elsewhere";
    makeBundle(elsewhere, {"0.7", OMBRIX_BUNDLE_IDENTIFIER, key.publicText(), {}}, "Ombrix Gamma");
    writeFile(elsewhere + "/notes.txt", "mine");
    const QString keptLink = workFolder(opt);
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(keptLink + "/kept").constData()),
              0);
    const QString copyLink = workFolder(opt);
    QDir().mkpath(copyLink + "/kept");
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere + "/Ombrix Gamma").constData(),
                        QFile::encodeName(copyLink + "/kept/Ombrix Delta").constData()),
              0);
    const QByteArray before = installedInfo();

    DesktopUpdate::removeLeftovers(installed);
    QStringList expected{"Ombrix", "Ombrix Beta"};
    for (const auto& [name, mode] : mine)
        expected << name;
    expected.sort();
    QStringList left = beside();
    left.sort();
    EXPECT_EQ(left, expected);
    for (const auto& [name, mode] : mine)
        EXPECT_EQ(readFile(opt + "/" + name + "/notes.txt"), "mine") << name.toStdString();
    EXPECT_EQ(installedInfo(), before);
    EXPECT_TRUE(readFile(opt + "/Ombrix Beta/share/ombrix/Info.json").contains("\"0.8\""));
    QStringList there = QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    there.sort();
    EXPECT_EQ(there, (QStringList{"Ombrix Gamma", "notes.txt"}));
    EXPECT_TRUE(readFile(elsewhere + "/Ombrix Gamma/share/ombrix/Info.json").contains("\"0.7\""));
}
} // namespace
} // namespace ombrix
