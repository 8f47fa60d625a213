#include "platform/ZoneWatch.h"

#include "platform/SystemLog.h"
#include "support/ManualAccountsClock.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QDBusMessage>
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

class ZoneWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemLog::setSink([this](const QString& line) { logged << line; });
    }
    void TearDown() override { SystemLog::setSink({}); }

    ZoneWatch::Hooks hooks() {
        ZoneWatch::Hooks hooks;
        hooks.file = zones.link();
        hooks.changed = [this] { ++changes; };
        hooks.clock = clock;
        return hooks;
    }

    Zones zones;
    std::shared_ptr<test::ManualAccountsClock> clock = std::make_shared<test::ManualAccountsClock>();
    int changes = 0;
    QStringList logged;
};

// With the user's inotify instances used up, the zone is looked at again once a minute, never each second, and when
// logind says the computer woke; the log says why, once.
TEST_F(ZoneWatchTest, WithoutInotifyItLooksEveryMinuteAndOnWakingAndSaysWhyOnce) {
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

    ZoneWatch::Hooks used = hooks();
    used.inotify = [] {
        errno = EMFILE;
        return -1;
    };
    used.bus = [&] { return watching; };
    ZoneWatch watch(used);
    // Once this call is answered, the bus holds what the watch asked to hear, which it asked before.
    watching.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetId"));
    EXPECT_TRUE(watch.paced());
    EXPECT_EQ(logged, QStringList{"ombrix: the time zone is looked at every minute and when the computer wakes, as "
                                  "inotify cannot be had: " +
                                  QString::fromLocal8Bit(std::strerror(EMFILE))});
    EXPECT_EQ(clock->pending(), 1);

    // A minute without a change tells nothing.
    clock->advance(ZoneWatch::kLookAgain);
    EXPECT_EQ(changes, 0);
    // A change is seen at the next look, a minute on, and not a second before.
    zones.name("There");
    clock->advance(ZoneWatch::kLookAgain - std::chrono::seconds(1));
    EXPECT_EQ(changes, 0);
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(changes, 1);
    clock->advance(ZoneWatch::kLookAgain);
    EXPECT_EQ(changes, 1) << "told again without a change";

    // A rewrite of the zone in place is a change too.
    {
        QFile there(zones.zone("There"));
        ASSERT_TRUE(there.open(QIODevice::Append));
        there.write(" again");
    }
    clock->advance(ZoneWatch::kLookAgain);
    EXPECT_EQ(changes, 2);

    // Going to sleep says nothing; waking looks at once.
    zones.name("Here");
    woke(true);
    woke(false);
    ASSERT_TRUE(test::spinUntil([&] { return changes == 3; }));
    EXPECT_EQ(clock->pending(), 1);
    EXPECT_EQ(logged.size(), 1);
}

TEST_F(ZoneWatchTest, WithInotifyAChangeIsToldAsItHappensAndNothingWaitsOnTime) {
    bool busAsked = false;
    ZoneWatch::Hooks used = hooks();
    used.bus = [&] {
        busAsked = true;
        return QDBusConnection(QString());
    };
    ZoneWatch watch(used);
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

} // namespace
} // namespace ombrix
