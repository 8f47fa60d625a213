#include "lifecycle/DesktopUpdate.h"

#include "UpdateTestKit.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ombrix {
namespace {

using test::makeBundle;
using test::readFile;
using test::ReleaseShape;
using test::writeFile;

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
    // What lies beside the installed copy: nothing but the copy itself once an install has ended.
    QStringList beside() const { return QDir(opt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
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
// in a few kilobytes, as a hostile one would carry gigabytes.
TEST_F(UpdateInstall, UnpackingWritesNoMoreThanItsBoundWhateverTheArchiveLists) {
    constexpr qint64 kBound = 2 * 1024 * 1024;
    DesktopUpdate::Unpacking lowered;
    lowered.most = kBound;
    const QByteArray before = installedInfo();
    const auto holding = [&](qint64 size) {
        QTemporaryDir stage;
        makeBundle(stage.path(), good());
        QFile big(stage.path() + "/Ombrix/share/big");
        EXPECT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(size));
        big.close();
        test::zip(stage.path(), stage.path() + "/out.zip");
        return readFile(stage.path() + "/out.zip");
    };
    // What the regular files under `folder` hold.
    const auto bytesUnder = [](const QString& folder) {
        qint64 bytes = 0;
        QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (walk.hasNext())
            bytes += QFileInfo(walk.next()).size();
        return bytes;
    };
    const QByteArray past = holding(4 * kBound);
    const struct {
        const char* name;
        QByteArray archive;
    } cases[] = {
        {"a zip written as a stream and cut before its directory, every size listed as 0",
         test::streamedWithoutDirectory(past)},
        {"a directory listing 0 bytes for files with data", test::listingSaysZero(past)},
        {"more than the bound, listed as it is", past},
    };
    for (const auto& c : cases) {
        EXPECT_LT(c.archive.size(), kBound / 8) << c.name;
        // Unpacked alone into a folder that stays afterwards: nothing past the bound is there.
        QTemporaryDir into;
        writeFile(into.path() + "/Ombrix.zip", c.archive);
        EXPECT_FALSE(DesktopUpdate::unpack(into.path() + "/Ombrix.zip", into.path(), lowered)) << c.name;
        EXPECT_LE(bytesUnder(into.path() + "/Ombrix"), kBound) << c.name;

        QDir(server.root()).removeRecursively();
        publish("1.4.0", c.archive);
        EXPECT_EQ(DesktopUpdate::install("1.4.0", installed, server.base(), &DesktopUpdate::output, lowered), "unzip")
            << c.name;
        EXPECT_EQ(installedInfo(), before) << c.name;
        EXPECT_EQ(beside(), QStringList{"Ombrix"}) << c.name;
    }

    // A release that holds nearly all the bound goes in whole.
    QDir(server.root()).removeRecursively();
    publish("1.4.0", holding(kBound - 4096));
    EXPECT_EQ(DesktopUpdate::install("1.4.0", installed, server.base(), &DesktopUpdate::output, lowered), std::nullopt);
    EXPECT_EQ(QFileInfo(installed + "/share/big").size(), kBound - 4096);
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

TEST(UpdateLinks, APathStaysWithinItsRootOnlyIfEveryLinkOnTheWayDoes) {
    QTemporaryDir dir;
    const QString root = dir.path() + "/Ombrix";
    QDir().mkpath(root + "/bin");
    QDir().mkpath(root + "/share/ombrix");
    const auto link = [&](const QString& at, const QString& target) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(root + "/" + at).constData()), 0);
    };
    link("bin/tp", "../share/ombrix");
    link("here", ".");
    link("out", "here/..");
    link("loop-a", "loop-b");
    link("loop-b", "loop-a");
    link("abs", "/etc");
    link("deep", "share/ombrix/../../bin");
    link("deeper", "bin/tp/../..");
    const struct {
        const char* path;
        bool within;
    } rows[] = {
        {"bin", true},       {"bin/tp", true},         {"bin/tp/..", true}, {"here", true},
        {"here/bin", true},  {"out", false},           {"out/x", false},    {"loop-a", false},
        {"abs", false},      {"deep", true},           {"deeper", true},    {"bin/tp/../../..", false},
        {"missing/x", true}, {"missing/../..", false}, {"..", false},       {".", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DesktopUpdate::staysWithin(root, root + "/" + row.path), row.within) << row.path;
    EXPECT_FALSE(DesktopUpdate::staysWithin(root, dir.path()));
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

TEST(UpdateReplace, AFolderTheUserCannotWriteIsNotReplaceable) {
    // Root passes every writability test, so as root the test runs itself again as an unprivileged user.
    if (::geteuid() == 0) {
        const QString self = QFile::symLinkTarget("/proc/self/exe");
        EXPECT_EQ(test::runTool("/usr/bin/setpriv",
                                {"--reuid=65534", "--regid=65534", "--clear-groups", self,
                                 "--gtest_filter=UpdateReplace.AFolderTheUserCannotWriteIsNotReplaceable"}),
                  0)
            << "the unprivileged run failed (or the test binary is not readable by others)";
        return;
    }
    QTemporaryDir home;
    test::TestKey key;
    const QString opt = home.path() + "/opt";
    const QString installed = makeBundle(opt, {"1.0", OMBRIX_BUNDLE_IDENTIFIER, key.publicText(), {}});
    EXPECT_TRUE(DesktopUpdate::canReplace(installed));
    ::chmod(QFile::encodeName(opt).constData(), 0555);
    EXPECT_FALSE(DesktopUpdate::canReplace(installed));
    int runs = 0;
    const DesktopUpdate::Tool counting = [&](const QString&, const QStringList&, auto) {
        ++runs;
        return DesktopUpdate::Answer{};
    };
    EXPECT_EQ(DesktopUpdate::install("1.4.0", installed, "https://127.0.0.1:9", counting),
              "not a signed writable release");
    EXPECT_EQ(runs, 0);
    ::chmod(QFile::encodeName(opt).constData(), 0755);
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

} // namespace
} // namespace ombrix
