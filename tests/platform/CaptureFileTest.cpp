/*
 * Checks CaptureFile's two guards on a capture path. accept() gets paths under a fresh folder in
 * /tmp, reached directly, through a link back to itself or through `..`, and must answer the
 * canonical path only for a new lowercase .png whose resolved folder is that folder. write() must
 * create a new file of mode 0600 and refuse any name already taken, links included, without
 * touching where they lead. Scratch plants those hazards before each test.
 */
#include "platform/CaptureFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ombrix {
namespace {

// A scratch folder under /tmp with a few things a hostile user could have left there.
struct Scratch {
    QTemporaryDir dir{QStringLiteral("/tmp/ombrix-capture-XXXXXX")};
    // Lies under the home folder, outside /tmp, so links into it leave the temporary folder.
    QTemporaryDir outside{QDir::homePath() + QStringLiteral("/.ombrix-capture-XXXXXX")};
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    Scratch() {
        // Opening for writing creates the empty file; it closes when the QFile leaves scope.
        QFile existing(path("existing.png"));
        EXPECT_TRUE(existing.open(QIODevice::WriteOnly));
        EXPECT_EQ(::symlink("/nowhere/at/all.png", QFile::encodeName(path("dangling.png")).constData()), 0);
        EXPECT_EQ(::symlink(QFile::encodeName(outside.path() + "/target.png").constData(),
                            QFile::encodeName(path("leads-out.png")).constData()),
                  0);
        EXPECT_EQ(
            ::symlink(QFile::encodeName(outside.path()).constData(), QFile::encodeName(path("folder-out")).constData()),
            0);
        EXPECT_EQ(
            ::symlink(QFile::encodeName(dir.path()).constData(), QFile::encodeName(path("folder-in")).constData()), 0);
    }
};

TEST(CaptureFile, AcceptsOnlyNewImagesWhoseFolderReallyLiesInTheTemporaryFolder) {
    Scratch s;
    // Accepted answers are in resolved form, so the expected paths use the canonical folder even
    // where /tmp is itself a link.
    const QString real = QFileInfo(s.dir.path()).canonicalFilePath();
    const struct {
        QString path;
        std::optional<QString> accepted;
    } cases[] = {
        {s.path("new.png"), real + "/new.png"},
        {s.path("folder-in/new.png"), real + "/new.png"},
        {s.path("sub/../new.png"), std::nullopt}, // the folder "sub" does not exist
        {QStringLiteral("/tmp/../tmp/") + QFileInfo(s.dir.path()).fileName() + "/new.png", real + "/new.png"},
        {s.path("new.PNG"), std::nullopt},
        {s.path("new.png.txt"), std::nullopt},
        {s.path("existing.png"), std::nullopt},
        {s.path("dangling.png"), std::nullopt},
        {s.path("leads-out.png"), std::nullopt},
        {s.path("folder-out/new.png"), std::nullopt},
        {QStringLiteral("/private") + s.path("new.png"), std::nullopt},
        {QStringLiteral("/tmp/../etc/new.png"), std::nullopt},
        {QStringLiteral("tmp/new.png"), std::nullopt},
        {QStringLiteral("/tmpx/new.png"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureFile::accept(c.path), c.accepted) << c.path.toStdString();
}

TEST(CaptureFile, WritesANewFileForTheUserAloneAndNeverThroughWhatIsThere) {
    Scratch s;
    const QByteArray data("\x89PNG-ish");
    // No error means the file was written.
    EXPECT_EQ(CaptureFile::write(s.path("new.png"), data), std::nullopt);
    QFile written(s.path("new.png"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), data);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(s.path("new.png")).constData(), &info), 0);
    // Only the owner may read and write it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // new.png now exists too, so a second write to it is refused like the others.
    for (const char* name : {"new.png", "existing.png", "dangling.png", "leads-out.png", "folder-out/x.png"})
        EXPECT_TRUE(CaptureFile::write(s.path(QString::fromUtf8(name)), "other").has_value()) << name;
    EXPECT_FALSE(QFile::exists(s.outside.path() + "/target.png"));
    EXPECT_FALSE(QFile::exists(s.outside.path() + "/x.png"));
    // The handle opened before the refused writes still reads the first bytes back.
    written.seek(0);
    EXPECT_EQ(written.readAll(), data) << "an existing file is never replaced";
}

} // namespace
} // namespace ombrix
