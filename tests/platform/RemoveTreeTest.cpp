#include "platform/RemoveTree.h"

#include "support/LoggedLines.h"
#include "support/ThreadSyscalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace ombrix {
namespace {

void putFile(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("kept");
}

void putLink(const QString& target, const QString& at) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0)
        << at.toStdString();
}

// A chain of `depth` folders under `top`, made one inside the other through descriptors: its path is far longer than
// any path the system takes in one call. At the bottom, what `bottom` lays out through the last folder's descriptor.
void putChain(const QString& top, int depth, const std::function<void(int)>& bottom) {
    int folder = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < depth && folder >= 0; ++i) {
        ::mkdirat(folder, "folder", 0755);
        const int next = ::openat(folder, "folder", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
    }
    ASSERT_GE(folder, 0);
    bottom(folder);
    ::close(folder);
}

TEST(RemoveTree, ATreeGoesWholeHoweverDeepItRunsAndWhatItsLinksLeadToStays) {
    QTemporaryDir dir;
    const QString outside = dir.path() + "/outside";
    QDir().mkpath(outside);
    putFile(outside + "/kept");
    const QString tree = dir.path() + "/tree";
    const struct {
        const char* name;
        std::function<void()> layOut;
    } cases[] = {
        {"nothing there", [] {}},
        {"a link to a folder", [&] { putLink(outside, tree); }},
        {"a file", [&] { putFile(tree); }},
        {"folders with links to outside",
         [&] {
             QDir().mkpath(tree + "/wide/empty");
             putLink(outside, tree + "/wide/away");
             putLink(outside + "/kept", tree + "/wide/kept");
             putFile(tree + "/wide/file");
             ::chmod(QFile::encodeName(tree + "/wide/file").constData(), 0400);
         }},
        {"1,000 folders deep, a link to outside at the bottom",
         [&] {
             QDir().mkpath(tree);
             putChain(tree, 1000, [&](int bottom) {
                 ASSERT_EQ(::symlinkat(QFile::encodeName(outside).constData(), bottom, "away"), 0);
                 const int file = ::openat(bottom, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                 ASSERT_GE(file, 0);
                 ::close(file);
             });
         }},
    };
    for (const auto& c : cases) {
        c.layOut();
        EXPECT_TRUE(removeTree(tree)) << c.name;
        struct stat status {};
        EXPECT_NE(::lstat(QFile::encodeName(tree).constData(), &status), 0) << c.name << ": something stayed";
        EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{"kept"}) << c.name;
    }
}

// A folder whose listing fails, as on a failing disk: the removal ends with it, says so, and leaves what it could not
// see. Taken for the end of the listing, the failure would make the folder look empty, fail to go and be tried again,
// for ever; here the listing recovers after a hundred tries, so that such a loop ends in a failed expectation.
TEST(RemoveTree, AFolderThatCannotBeListedEndsTheRemovalAndIsSaid) {
    QTemporaryDir dir;
    const QString tree = dir.path() + "/tree";
    QDir().mkpath(tree + "/unread/inside");
    putFile(tree + "/unread/inside/file");
    putFile(tree + "/file");
    std::atomic<int> listings = 0;
    test::ThreadSyscalls syscalls([&](const test::ThreadSyscalls::Call& call) {
        if (call.pathOf(call.arguments[0]) != tree + "/unread")
            return 0;
        return ++listings <= 100 ? EIO : 0;
    });
    const test::LoggedLines logged;

    bool removed = true;
    std::thread removing([&] {
        if (syscalls.watch({{SYS_getdents64}}))
            removed = removeTree(tree);
    });
    removing.join();

    EXPECT_FALSE(removed);
    EXPECT_EQ(listings, 1) << "the folder was listed again after its listing failed";
    EXPECT_TRUE(QFileInfo::exists(tree + "/unread/inside/file"));
    EXPECT_EQ(logged.lines(), QStringList{"ombrix: a folder could not be listed and stays: " + tree +
                                  "/unread: " + QString::fromLocal8Bit(std::strerror(EIO))});
}

// The removal asks whether to stop before each entry, and once told removes nothing more.
TEST(RemoveTree, AStopEndsTheRemovalBeforeItsNextEntry) {
    constexpr int kFiles = 20;
    const auto present = [](const QString& tree) {
        return QDir(tree).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size();
    };
    const struct {
        const char* name;
        // How many entries are left when the stop comes; none: it never comes.
        std::optional<qsizetype> at;
    } rows[] = {{"stopped before anything goes", kFiles}, {"stopped half way", kFiles / 2}, {"never stopped", {}}};
    for (const auto& row : rows) {
        QTemporaryDir dir;
        const QString tree = dir.path() + "/tree";
        QDir().mkpath(tree);
        for (int i = 0; i < kFiles; ++i)
            putFile(tree + "/" + QString::number(i));
        std::optional<qsizetype> left;
        const bool removed = removeTree(tree, [&] {
            if (!left && row.at && present(tree) <= *row.at)
                left = present(tree);
            return left.has_value();
        });
        EXPECT_EQ(removed, !row.at) << row.name;
        EXPECT_EQ(QFileInfo::exists(tree), row.at.has_value()) << row.name;
        if (row.at) {
            EXPECT_EQ(present(tree), left) << row.name << ": entries went after the stop";
        }
    }
}

} // namespace
} // namespace ombrix
