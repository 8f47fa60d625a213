#include "platform/Trash.h"
#include "support/TestSupport.h"
#include "support/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace ombrix {
namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int modeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// A copy of an application: a folder with a file in it.
QString makeCopy(const QString& path) {
    QDir().mkpath(path + "/bin");
    QFile file(path + "/bin/tallyport");
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    return path;
}

TEST(Trash, AMissingTrashIsMadePrivateAndTheItemGoesThereWithItsInfo) {
    QTemporaryDir dir;
    // Not even the data folder exists yet, as on a new account.
    const QString data = dir.path() + "/home/.local/share";
    const QString copy = makeCopy(dir.path() + "/opt dir/Tally%port");
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));

    EXPECT_EQ(Trash(data).move(copy, when), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(readAll(data + "/Trash/files/Tally%port/bin/tallyport"), "old");
    EXPECT_EQ(readAll(data + "/Trash/info/Tally%port.trashinfo"),
              "[Trash Info]\nPath=" + QUrl::toPercentEncoding(dir.path(), "/") +
                  "/opt%20dir/Tally%25port\nDeletionDate=2026-03-04T05:06:07\n");
    for (const QString& folder : {data, data + "/Trash", data + "/Trash/files", data + "/Trash/info"})
        EXPECT_EQ(modeOf(folder), 0700) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/files/Tally%port")) << "nothing lands in the working folder";
}

TEST(Trash, ATakenNameGivesTheNextFreeOne) {
    QTemporaryDir dir;
    const QString data = dir.path() + "/data";
    EXPECT_EQ(Trash(data).move(makeCopy(dir.path() + "/a/Tallyport")), std::nullopt);
    // A file already in the trash without its info, as another program may leave it: its name is not reused.
    QDir().mkpath(data + "/Trash/files/Tallyport.2");
    EXPECT_EQ(Trash(data).move(makeCopy(dir.path() + "/b/Tallyport")), std::nullopt);
    EXPECT_TRUE(readAll(data + "/Trash/info/Tallyport.3.trashinfo").contains("/b/Tallyport\n"));
    EXPECT_EQ(readAll(data + "/Trash/files/Tallyport.3/bin/tallyport"), "old");
    EXPECT_FALSE(QFileInfo::exists(data + "/Trash/info/Tallyport.2.trashinfo"));
}

TEST(Trash, AFailureIsReportedAndLeavesTheItemAndNoInfoBehind) {
    QTemporaryDir dir;
    const QString copy = makeCopy(dir.path() + "/opt/Tallyport");
    // The data folder cannot be made: a file stands where it would go.
    QFile blocker(dir.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto refused = Trash(dir.path() + "/blocked/share").move(copy);
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->isEmpty());
    EXPECT_EQ(readAll(copy + "/bin/tallyport"), "old");

    // Nothing to move: the trash says so and keeps no info for it.
    const QString data = dir.path() + "/data";
    EXPECT_TRUE(Trash(data).move(dir.path() + "/nowhere/Tallyport").has_value());
    EXPECT_TRUE(QDir(data + "/Trash/info").isEmpty());
}

TEST(Trash, AnItemOnAnotherMountGoesToThatMountsOwnTrash) {
    QTemporaryDir dir;
    const QString data = dir.path() + "/data";
    const QString uid = QString::number(::getuid());
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    {
        // Made when missing, private to the user; the item is named from the mount's top.
        const test::TmpfsMount mount;
        if (!mount.mounted()) {
            if (test::onCi())
                FAIL() << mount.why().toStdString();
            GTEST_SKIP() << mount.why().toStdString();
        }
        const QString top = mount.path();
        const QString volume = top + "/.Trash-" + uid;
        EXPECT_EQ(Trash(data).move(makeCopy(top + "/opt/Tallyport"), when), std::nullopt);
        EXPECT_FALSE(QFileInfo::exists(top + "/opt/Tallyport"));
        EXPECT_EQ(readAll(volume + "/files/Tallyport/bin/tallyport"), "old");
        EXPECT_EQ(readAll(volume + "/info/Tallyport.trashinfo"),
                  "[Trash Info]\nPath=opt/Tallyport\nDeletionDate=2026-03-04T05:06:07\n");
        for (const QString& folder : {volume, volume + "/files", volume + "/info"})
            EXPECT_EQ(modeOf(folder), 0700) << folder.toStdString();
        EXPECT_TRUE(QDir(data + "/Trash/info").isEmpty()) << "no info left in the home trash";

        // A second copy of the same name takes the next free one there, reached through a link to its folder.
        makeCopy(top + "/opt/Tallyport");
        ASSERT_EQ(::symlink(QFile::encodeName(top + "/opt").constData(),
                            QFile::encodeName(dir.path() + "/opt-link").constData()),
                  0);
        EXPECT_EQ(Trash(data).move(dir.path() + "/opt-link/Tallyport", when), std::nullopt);
        EXPECT_TRUE(readAll(volume + "/info/Tallyport.2.trashinfo").contains("Path=opt/Tallyport\n"));
        EXPECT_TRUE(QFileInfo(volume + "/files/Tallyport.2").isDir());
    }

    // A trash folder that is not the user's alone is not used: the item stays and the move is refused as before.
    // Another user's folder takes a privilege to make: without it, those rows are skipped, except on CI's run, which
    // has it (as root) and fails a row it cannot lay out.
    const QString elsewhere = dir.path() + "/elsewhere";
    QDir().mkpath(elsewhere);
    const auto folder = [](const QString& path, mode_t mode) {
        return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 &&
               ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    const auto another = [](const QString& path) {
        return ::chown(QFile::encodeName(path).constData(), ::getuid() + 1, ::getgid()) == 0;
    };
    const auto link = [&](const QString& path) {
        return ::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()) == 0;
    };
    const struct {
        const char* name;
        // Lays out what the row names at the trash's place; false when it cannot be made here.
        std::function<bool(const QString& volume)> plant;
    } refusals[] = {
        {"a link to another folder", link},
        {"a file", [](const QString& volume) { return QFile(volume).open(QIODevice::WriteOnly); }},
        {"a folder of another user", [&](const QString& volume) { return folder(volume, 0700) && another(volume); }},
        {"a folder open to everyone",
         [&](const QString& volume) {
             return folder(volume, 0777) && folder(volume + "/files", 0700) && folder(volume + "/info", 0700);
         }},
        {"a folder whose files are a link",
         [&](const QString& volume) {
             return folder(volume, 0700) && link(volume + "/files") && folder(volume + "/info", 0700);
         }},
        {"a folder whose info is another user's",
         [&](const QString& volume) {
             return folder(volume, 0700) && folder(volume + "/files", 0700) && folder(volume + "/info", 0700) &&
                    another(volume + "/info");
         }},
    };
    for (const auto& r : refusals) {
        const test::TmpfsMount mount;
        const QString top = mount.path();
        const QString volume = top + "/.Trash-" + uid;
        if (!r.plant(volume)) {
            const std::string why = std::string(r.name) + ": cannot be laid out here (" + std::strerror(errno) + ")";
            if (test::onCi())
                ADD_FAILURE() << why;
            else
                std::cout << "[ SKIPPED  ] " << why << "\n";
            continue;
        }
        const QString copy = makeCopy(top + "/opt/Tallyport");
        EXPECT_EQ(Trash(data).move(copy), "Invalid cross-device link") << r.name;
        EXPECT_EQ(readAll(copy + "/bin/tallyport"), "old") << r.name;
        EXPECT_TRUE(QDir(elsewhere).isEmpty()) << r.name;
        EXPECT_TRUE(QDir(data + "/Trash/info").isEmpty()) << r.name;
        for (const QString& inside : {volume + "/files", volume + "/info"})
            EXPECT_TRUE(QDir(inside).isEmpty()) << r.name << ": " << inside.toStdString();
    }
}

} // namespace
} // namespace ombrix
