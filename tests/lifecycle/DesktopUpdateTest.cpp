#include "lifecycle/DesktopUpdate.h"
#include "platform/Bundle.h"
#include "platform/FileWatch.h"
#include "platform/SystemLog.h"

#include "support/PrivateBus.h"
#include "support/TestSupport.h"
#include "support/ThreadSyscalls.h"

#include <QAbstractEventDispatcher>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// Points the XDG config folder at a fresh folder for the life of one test.
class ConfigHome {
public:
    ConfigHome() : m_previous(qgetenv("XDG_CONFIG_HOME")) { qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8()); }
    ~ConfigHome() {
        if (m_previous.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_previous);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

TEST(DesktopUpdate, AutomaticUpdatesFollowTheNoAutoUpdateDefault) {
    // Asked before the default's watch is made, and held till then: a watch made without inotify hears of another
    // program's write only at its next look, a minute on.
    test::InotifyHold inotify;
    const QString noInotify = inotify.missing();
    ConfigHome home;
    EXPECT_TRUE(Bundle::defaultsPath().startsWith(home.path() + "/app.ombrix.desktop/"));
    inotify.release();
    EXPECT_TRUE(DesktopUpdate::isOn()) << "no default written reads as on";

    DesktopUpdate::setOn(false);
    EXPECT_FALSE(DesktopUpdate::isOn());
    // Stored at once, as the opposite of the value.
    EXPECT_TRUE(QSettings(Bundle::defaultsPath(), QSettings::IniFormat).value("noAutoUpdate").toBool());

    DesktopUpdate::setOn(true);
    EXPECT_TRUE(DesktopUpdate::isOn());
    EXPECT_FALSE(QSettings(Bundle::defaultsPath(), QSettings::IniFormat).value("noAutoUpdate").toBool());

    // Read once, and again when the file changes, whoever changes it: written in place, taken away, its folder made
    // anew.
    if (!noInotify.isEmpty())
        GTEST_SKIP() << "another program's writes: " << noInotify.toStdString();
    QFile file(Bundle::defaultsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[General]\nnoAutoUpdate=true\n");
    file.close();
    EXPECT_TRUE(test::spinUntil([] { return !DesktopUpdate::isOn(); }, 5s)) << "written in place by another program";
    ASSERT_TRUE(QFile::remove(Bundle::defaultsPath()));
    EXPECT_TRUE(test::spinUntil([] { return DesktopUpdate::isOn(); }, 5s)) << "taken away";
    const QString folder = QFileInfo(Bundle::defaultsPath()).path();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_TRUE(DesktopUpdate::isOn());
    ASSERT_TRUE(QDir().mkpath(folder));
    QSettings written(Bundle::defaultsPath(), QSettings::IniFormat);
    written.setValue("noAutoUpdate", true);
    written.sync();
    EXPECT_TRUE(test::spinUntil([] { return !DesktopUpdate::isOn(); }, 5s)) << "written in a folder made anew";
}

// The intervals of the timers the application's objects hold, in ms.
QList<int> timerIntervals() {
    QObjectList objects{QCoreApplication::instance()};
    objects += QCoreApplication::instance()->findChildren<QObject*>();
    QList<int> intervals;
    for (QObject* object : std::as_const(objects)) {
        for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(object))
            intervals << timer.interval;
    }
    return intervals;
}

struct InotifyRow {
    const char* name;
    // The calls that open an inotify instance which the kernel refuses, as when the user's instances are all taken.
    std::vector<long> refused;
};

// Ends a death test's process, its failures written where the test that started it shows them.
[[noreturn]] void exitWithFailures() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "", part.line_number(),
                         part.message());
    }
    std::fflush(stderr);
    std::_Exit(result->Failed() ? 1 : 0);
}

// The inotify instances the program opens here: the default's watch and the zone's.
constexpr int kProgramInstances = 2;
// How the process of the row with inotify ends when it could not hold them: others took what the test saw free.
constexpr int kNoInotify = 2;

// The program's watches of the default and of the zone, as the kernel answers `row` in this process from now on.
void followTheDefault(const InotifyRow& row) {
    // The row with inotify holds the instances the program will open from before the bus daemon below, which watches
    // its folders with inotify, starts.
    test::InotifyHold inotify(row.refused.empty() ? kProgramInstances : 0);
    if (!inotify.missing().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(inotify.missing()));
        std::fflush(stderr);
        std::_Exit(kNoInotify);
    }
    test::PrivateBus systemBus;
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address().toUtf8());
    QDBusConnection logind = systemBus.connect();
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
    QStringList logged;
    SystemLog::setSink([&](const QString& line) { logged << line; });
    const auto unsink = qScopeGuard([] { SystemLog::setSink({}); });
    ConfigHome home;
    QTemporaryDir zones;
    ASSERT_TRUE(zones.isValid());
    const QList<int> before = timerIntervals();
    inotify.release();
    if (!row.refused.empty()) {
        ASSERT_TRUE(test::refuseForGood(row.refused, EMFILE));
    }

    const bool paced = !row.refused.empty();
    const std::string said = paced ? "ombrix: files are looked at every minute and when the computer wakes, as inotify "
                                     "cannot be had: " +
                                         std::string(std::strerror(EMFILE))
                                   : "";
    EXPECT_TRUE(DesktopUpdate::isOn());
    EXPECT_EQ(logged.join('\n').toStdString(), said) << "the default's watch";
    // The zone's watch beside it, as the program has, says nothing more.
    FileWatch* zone = FileWatch::follow(zones.filePath("localtime"), [] {});
    const auto unfollow = qScopeGuard([zone] { delete zone; });
    EXPECT_EQ(logged.join('\n').toStdString(), said) << "with the zone's watch";
    // Once this call is answered, the bus holds what the watches asked to hear, which they asked before.
    QDBusConnection::systemBus().call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                                     "org.freedesktop.DBus", "GetId"));

    // No timer wakes the program more often than once a minute to look at files.
    QList<int> after = timerIntervals();
    for (const int interval : before)
        after.removeOne(interval);
    for (const int interval : std::as_const(after))
        EXPECT_GE(interval, 60'000) << "a timer of " << interval << " ms";

    // Another program writes the file: seen as it happens with inotify, else at the next look, here the computer
    // waking.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Bundle::defaultsPath()).path()));
    QFile file(Bundle::defaultsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[General]\nnoAutoUpdate=true\n");
    file.close();
    if (paced) {
        EXPECT_TRUE(DesktopUpdate::isOn()) << "read again before a look";
        for (const bool sleeping : {true, false}) {
            QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1",
                                                             "org.freedesktop.login1.Manager", "PrepareForSleep");
            signal << sleeping;
            ASSERT_TRUE(logind.send(signal));
        }
    }
    EXPECT_TRUE(test::spinUntil([] { return !DesktopUpdate::isOn(); })) << "written by another program";
    // The program's own change is read at once.
    DesktopUpdate::setOn(true);
    EXPECT_TRUE(DesktopUpdate::isOn());
}

// Without inotify the default and the zone are looked at once a minute, when the computer wakes and after the
// program's own change, never every second as Qt's file watch does once it cannot have inotify; and the log says why
// once. The kernel refuses the calls itself, in a process of the test's own: a library that falls back to the older
// call when the newer one fails is caught too.
TEST(DesktopUpdate, WithoutInotifyTheDefaultIsLookedAtEveryMinuteNeverEverySecond) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const InotifyRow rows[] = {
        {"inotify", {}},
        {"inotify_init1 refused", {SYS_inotify_init1}},
#if defined(SYS_inotify_init)
        {"both refused", {SYS_inotify_init1, SYS_inotify_init}},
#endif
    };
    QString noInotify;
    for (const InotifyRow& row : rows) {
        // The row with inotify needs what the machine can give; the rows that refuse it run all the same.
        if (row.refused.empty() && !(noInotify = test::InotifyHold(kProgramInstances).missing()).isEmpty())
            continue;
        int code = -1;
        const auto ended = [&code, &row](int status) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return code == 0 || (code == kNoInotify && row.refused.empty());
        };
        EXPECT_EXIT(
            {
                followTheDefault(row);
                exitWithFailures();
            },
            ended, "")
            << row.name;
        if (code == kNoInotify)
            noInotify =
                QStringLiteral("its process could not hold the instances the program opens: fewer were free by then");
    }
    if (!noInotify.isEmpty())
        GTEST_SKIP() << "the row with inotify: " << noInotify.toStdString();
}

TEST(DesktopUpdate, VersionTextsFollowTheDigitGroupRule) {
    const struct {
        const char* text;
        std::optional<const char*> version;
    } cases[] = {
        {"1", "1"},
        {"1.2", "1.2"},
        {"1.2.3", "1.2.3"},
        {"1.2.3.4", "1.2.3.4"},
        {"  01.002\n", "01.002"},
        {"9223372036854775807", "9223372036854775807"},
        {"", std::nullopt},
        {".1", std::nullopt},
        {"1.", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2a", std::nullopt},
        {"+1.2", std::nullopt},
        {"-1", std::nullopt},
        {"1 .2", std::nullopt},
        {"v1.4.0", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"\xd9\xa1.2", std::nullopt}, // a digit, but not an ASCII one
    };
    for (const auto& c : cases) {
        const auto got = DesktopUpdate::version(QString::fromUtf8(c.text));
        if (c.version)
            EXPECT_EQ(got, QString::fromUtf8(*c.version)) << c.text;
        else
            EXPECT_EQ(got, std::nullopt) << c.text;
    }
}

TEST(DesktopUpdate, NewerComparesGroupsPaddedWithZeros) {
    const struct {
        const char* first;
        const char* second;
        bool newer;
    } cases[] = {
        {"1.2.1", "1.2", true}, {"1.2", "1.2.1", false},   {"1.2", "1.2.0", false},  {"1.2.0", "1.2", false},
        {"1.10", "1.9", true},  {"2", "1.99.99.99", true}, {"01.002", "1.2", false}, {"1.2", "01.002", false},
        {"1.2", "1.2", false},  {"1.3", "x", false},       {"x", "1.0", false},      {"1.3", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopUpdate::isNewer(c.first, c.second), c.newer) << c.first << " vs " << c.second;
}

DesktopUpdate::Bounds within(std::chrono::milliseconds time) {
    DesktopUpdate::Bounds bounds;
    bounds.time = time;
    return bounds;
}

DesktopUpdate::Bounds keeping(qint64 bytes, std::optional<QString> file = std::nullopt) {
    DesktopUpdate::Bounds bounds;
    bounds.output = bytes;
    bounds.outputFile = std::move(file);
    return bounds;
}

DesktopUpdate::Bounds stoppedBy(DesktopUpdate::ToolStop& stop) {
    DesktopUpdate::Bounds bounds;
    bounds.stop = &stop;
    return bounds;
}

TEST(DesktopUpdate, OutputAnswersTrimmedTextOnlyForACleanExit) {
    using DesktopUpdate::Answer;
    const QString sh = QStringLiteral("/bin/sh");
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "printf '  1.4.0\\n\\n'; echo noise >&2"}), (Answer{0, "1.4.0"}));
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "printf 'a\\377b'"}), (Answer{0, QString::fromUtf8("a\uFFFDb")}));
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "true"}), (Answer{0, ""}));
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "echo 1.2; exit 3"}), (Answer{3, std::nullopt}));
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "kill -9 $$"}), (Answer{-1, std::nullopt})) << "a crash fails";
    EXPECT_EQ(DesktopUpdate::output("/nonexistent/tool", {}), (Answer{-1, std::nullopt}));
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "exec sleep 30"}, within(std::chrono::milliseconds(200))),
              (Answer{-1, std::nullopt}))
        << "a tool past its limit is killed and fails";
}

TEST(DesktopUpdate, OutputTakesNoMoreThanItsBoundInMemoryOrInAFile) {
    using DesktopUpdate::Answer;
    const QString sh = QStringLiteral("/bin/sh");
    // An answer that never ends is cut at the bound instead of being read to its end.
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "exec yes"}, keeping(4096)), (Answer{-1, std::nullopt}));
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "printf 1.4.0"}, keeping(5)), (Answer{0, "1.4.0"}));
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "printf 1.4.00"}, keeping(5)), (Answer{-1, std::nullopt}));

    QTemporaryDir dir;
    const QString file = dir.filePath("out");
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "printf 'archive bytes'"}, keeping(64 * 1024, file)), (Answer{0, ""}));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "archive bytes");
    written.close();
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "printf again"}, keeping(64 * 1024, file)), (Answer{-1, std::nullopt}))
        << "an existing file is never written over";
    const QString endless = dir.filePath("endless");
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "exec yes"}, keeping(100000, endless)), (Answer{-1, std::nullopt}));
    EXPECT_LE(QFileInfo(endless).size(), 100000) << "nothing past the bound reaches the disk";
}

TEST(DesktopUpdate, AStoppedToolEndsAtOnceAndNoToolStartsAfterwards) {
    using DesktopUpdate::Answer;
    QTemporaryDir dir;
    const QString started = dir.filePath("started");
    DesktopUpdate::ToolStop stop;
    std::optional<Answer> answer;
    std::thread worker([&] {
        answer = DesktopUpdate::output("/bin/sh", {"-c", "touch \"$0\"; exec sleep 60", started}, stoppedBy(stop));
    });
    ASSERT_TRUE(test::spinUntil([&] { return QFile::exists(started); }, std::chrono::seconds(30)));
    stop.stop();
    worker.join();
    EXPECT_EQ(answer, (Answer{-1, std::nullopt}));

    const QString late = dir.filePath("late");
    EXPECT_EQ(DesktopUpdate::output("/bin/sh", {"-c", "touch \"$0\"", late}, stoppedBy(stop)),
              (Answer{-1, std::nullopt}));
    EXPECT_FALSE(QFile::exists(late)) << "a tool asked for after the stop does not run";
}

TEST(DesktopUpdate, LatestAsksCurlForTheBaseAsWrittenAndKeepsTheVersionAsWritten) {
    QStringList seen;
    std::optional<QString> says;
    int status = 0;
    const DesktopUpdate::Tool tool = [&](const QString& path, const QStringList& arguments, const auto& bounds) {
        seen = QStringList{path} + arguments;
        EXPECT_EQ(bounds.time, std::nullopt) << "curl bounds its time itself";
        EXPECT_EQ(bounds.output, 4096) << "a version is a few bytes";
        return DesktopUpdate::Answer{status, says};
    };
    says = "01.4.0";
    EXPECT_EQ(DesktopUpdate::latest("https://example.test/u/", tool), "01.4.0");
    EXPECT_EQ(seen, (QStringList{"/usr/bin/curl", "-fsS", "--proto", "=https", "--max-time", "30", "--max-filesize",
                                 "4096", "https://example.test/u//latest"}));
    says = "Version 1.4.0";
    EXPECT_EQ(DesktopUpdate::latest("https://b", tool), std::nullopt);
    says = "";
    EXPECT_EQ(DesktopUpdate::latest("https://b", tool), std::nullopt);
    status = 22;
    says = std::nullopt;
    EXPECT_EQ(DesktopUpdate::latest("https://b", tool), std::nullopt);
}

} // namespace
} // namespace ombrix
