#include "platform/RemoveTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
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

} // namespace
} // namespace ombrix
