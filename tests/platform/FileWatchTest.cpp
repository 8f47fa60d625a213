#include "platform/FileWatch.h"

#include "platform/SystemLog.h"
#include "support/ManualAccountsClock.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace ombrix {
namespace {

// A zone folder of the test's own: two zones and the link naming one of them, as /etc/localtime does.
class Zones {
public:
    Zones() {
        for (const char* zone : {"Here", "There"}) {
            QFile file(m_dir.filePath(zone));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(zone);
        }
        name("Here");
    }

    QString link() const { return m_dir.filePath("localtime"); }
    QString zone(const char* name) const { return m_dir.filePath(name); }

    // Points the link at another zone the way a zone change does: a new link renamed over the old one.
    void name(const char* zone) {
        const QByteArray next = QFile::encodeName(m_dir.filePath("localtime.new"));
        ::unlink(next.constData());
        ASSERT_EQ(::symlink(zone, next.constData()), 0);
        ASSERT_EQ(::rename(next.constData(), QFile::encodeName(link()).constData()), 0);
    }

private:
    QTemporaryDir m_dir;
};

class FileWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemLog::setSink([this](const QString& line) { logged << line; });
    }
    void TearDown() override { SystemLog::setSink({}); }

    FileWatch::Hooks hooks() {
        FileWatch::Hooks hooks;
        hooks.file = zones.link();
        hooks.changed = [this] { ++changes; };
        hooks.clock = clock;
        hooks.said = said;
        return hooks;
    }

    Zones zones;
    std::shared_ptr<test::ManualAccountsClock> clock = std::make_shared<test::ManualAccountsClock>();
    int changes = 0;
    QStringList logged;
    std::shared_ptr<std::atomic<bool>> said = std::make_shared<std::atomic<bool>>(false);
};

const QString kPaced =
    "ombrix: files are looked at every minute and when the computer wakes, as inotify cannot be had: ";

FileWatch::Hooks refused(FileWatch::Hooks hooks) {
    hooks.inotify = [] {
        errno = EMFILE;
        return -1;
    };
    return hooks;
}

// With the user's inotify instances used up, the zone is looked at again once a minute, never each second, when logind
// says the computer woke and when the program changed it itself; the log says why, once a run, however many files are
// followed.
TEST_F(FileWatchTest, WithoutInotifyItLooksEveryMinuteOnWakingAndAfterOwnChangesAndSaysWhyOnce) {
    test::PrivateBus systemBus;
    QDBusConnection logind = systemBus.connect();
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
    QDBusConnection watching = systemBus.connect();
    const auto woke = [&](bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                         "PrepareForSleep");
        signal << sleeping;
        ASSERT_TRUE(logind.send(signal));
    };

    FileWatch::Hooks used = refused(hooks());
    used.bus = [&] { return watching; };
    FileWatch watch(used);
    // Once this call is answered, the bus holds what the watch asked to hear, which it asked before.
    watching.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetId"));
    EXPECT_TRUE(watch.paced());
    EXPECT_EQ(logged, QStringList{kPaced + QString::fromLocal8Bit(std::strerror(EMFILE))});
    EXPECT_EQ(clock->pending(), 1);

    // A minute without a change tells nothing.
    clock->advance(FileWatch::kLookAgain);
    EXPECT_EQ(changes, 0);
    // A change is seen at the next look, a minute on, and not a second before.
    zones.name("There");
    clock->advance(FileWatch::kLookAgain - std::chrono::seconds(1));
    EXPECT_EQ(changes, 0);
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(changes, 1);
    clock->advance(FileWatch::kLookAgain);
    EXPECT_EQ(changes, 1) << "told again without a change";

    // A rewrite of the zone in place is a change too.
    {
        QFile there(zones.zone("There"));
        ASSERT_TRUE(there.open(QIODevice::Append));
        there.write(" again");
    }
    clock->advance(FileWatch::kLookAgain);
    EXPECT_EQ(changes, 2);

    // Going to sleep says nothing; waking looks at once.
    zones.name("Here");
    woke(true);
    woke(false);
    ASSERT_TRUE(test::spinUntil([&] { return changes == 3; }));
    EXPECT_EQ(clock->pending(), 1);

    // The program's own change is looked at as it is made; a look with nothing changed tells nothing.
    zones.name("There");
    watch.look();
    EXPECT_EQ(changes, 4);
    watch.look();
    EXPECT_EQ(changes, 4);

    // A second file followed without inotify says nothing more.
    FileWatch::Hooks other = refused(hooks());
    other.file = zones.zone("Here");
    FileWatch second(other);
    EXPECT_TRUE(second.paced());
    EXPECT_EQ(logged.size(), 1);
}

TEST_F(FileWatchTest, WithInotifyAChangeIsToldAsItHappensAndNothingWaitsOnTime) {
    test::InotifyHold inotify;
    if (!inotify.missing().isEmpty())
        GTEST_SKIP() << inotify.missing().toStdString();
    bool busAsked = false;
    FileWatch::Hooks used = hooks();
    used.bus = [&] {
        busAsked = true;
        return QDBusConnection(QString());
    };
    inotify.release();
    FileWatch watch(used);
    EXPECT_FALSE(watch.paced());
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_EQ(clock->pending(), 0);
    EXPECT_FALSE(busAsked);

    zones.name("There");
    ASSERT_TRUE(test::spinUntil([&] { return changes >= 1; }));
    const int seen = changes;
    // The link now names another file, which is watched in its turn.
    {
        QFile there(zones.zone("There"));
        ASSERT_TRUE(there.open(QIODevice::Append));
        there.write(" again");
    }
    ASSERT_TRUE(test::spinUntil([&] { return changes > seen; }));
}

// A settings file whose folder is not made yet, nor the one above it, as on a first start: its coming is seen, and so
// are its rewrites in place, its removal with its folder, and its coming again in a folder made anew. With inotify at
// once; without, at the next look. Where the machine gives no inotify now, the row without it still runs.
TEST_F(FileWatchTest, AFileIsFollowedThroughFoldersMadeAndRemoved) {
    QString noInotify;
    for (const bool inotify : {true, false}) {
        SCOPED_TRACE(inotify ? "with inotify" : "without");
        test::InotifyHold held(inotify ? 1 : 0);
        if (inotify && !(noInotify = held.missing()).isEmpty())
            continue;
        QTemporaryDir home;
        const QString folder = home.filePath("config/app");
        const QString file = folder + "/defaults.ini";
        FileWatch::Hooks used = hooks();
        used.file = file;
        used.bus = [] { return QDBusConnection(QString()); };
        if (!inotify)
            used = refused(used);
        held.release();
        FileWatch watch(used);
        EXPECT_EQ(watch.paced(), !inotify);
        int expected = 0;
        const auto seen = [&] {
            ++expected;
            if (!inotify)
                clock->advance(FileWatch::kLookAgain);
            return test::spinUntil([&] { return changes >= expected; });
        };
        const auto write = [&](const char* text, QIODevice::OpenMode mode) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | mode));
            out.write(text);
        };

        ASSERT_TRUE(QDir().mkpath(folder));
        write("[General]\n", QIODevice::Truncate);
        EXPECT_TRUE(seen()) << "made";
        write("noAutoUpdate=true\n", QIODevice::Append);
        EXPECT_TRUE(seen()) << "written in place";
        ASSERT_TRUE(QDir(home.filePath("config")).removeRecursively());
        EXPECT_TRUE(seen()) << "removed with its folders";
        ASSERT_TRUE(QDir().mkpath(folder));
        write("[General]\n", QIODevice::Truncate);
        EXPECT_TRUE(seen()) << "made again";
        if (!inotify) {
            // Beside it, what is not the file tells nothing.
            QFile beside(folder + "/other.ini");
            ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
            beside.write("x");
            beside.close();
            clock->advance(FileWatch::kLookAgain);
            EXPECT_EQ(changes, expected);
        }
        changes = 0;
    }
    if (!noInotify.isEmpty())
        GTEST_SKIP() << "the row with inotify: " << noInotify.toStdString();
}

} // namespace
} // namespace ombrix
