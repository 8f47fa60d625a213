#include "platform/Bundle.h"
#include "platform/SettingsFile.h"
#include "platform/SystemLog.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// What may stand where a settings file belongs without being one, as a user's mistake or another program leaves it.
struct NotAFile {
    const char* name;
    mode_t kind;
};
constexpr NotAFile kNotFiles[] = {{"a named pipe", S_IFIFO}, {"a folder", S_IFDIR}, {"a socket", S_IFSOCK}};

bool plant(const NotAFile& thing, const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray name = QFile::encodeName(path);
    switch (thing.kind) {
    case S_IFIFO:
        return ::mkfifo(name.constData(), 0600) == 0;
    case S_IFDIR:
        return ::mkdir(name.constData(), 0700) == 0;
    default: {
        // A socket file stays after its socket is closed.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::copy(name.cbegin(), name.cend(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    }
}

mode_t kindAt(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// A thread held opening a pipe is let go by a writer that comes and goes: it then reads the pipe as empty.
void release(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

TEST(SettingsFile, WhatIsNotARegularFileIsLeftAloneAndHoldsNothing) {
    for (const NotAFile& thing : kNotFiles) {
        QTemporaryDir dir;
        const QString path = dir.path() + "/defaults.ini";
        ASSERT_TRUE(plant(thing, path)) << thing.name;
        QStringList logged;
        SystemLog::setSink([&](const QString& line) { logged << line; });

        // On a thread of its own, so that a pipe that holds it is a failure and not a test that never ends.
        QVariant read;
        QVariant kept;
        std::future<void> opened = std::async(std::launch::async, [&] {
            const std::unique_ptr<QSettings> settings = SettingsFile::open(path);
            read = settings->value("noAutoUpdate", false);
            settings->setValue("noAutoUpdate", true);
            settings->sync();
            kept = settings->value("noAutoUpdate");
            SettingsFile::open(path)->value("noAutoUpdate");
        });
        const bool ended = opened.wait_for(5s) == std::future_status::ready;
        if (!ended)
            release(path);
        opened.wait();
        SystemLog::setSink({});

        EXPECT_TRUE(ended) << thing.name << ": the settings were held";
        EXPECT_EQ(read, false) << thing.name;
        EXPECT_EQ(kept, true) << thing.name << ": kept for the run";
        EXPECT_EQ(kindAt(path), thing.kind) << thing.name << ": left as it was";
        ASSERT_EQ(logged.size(), 1) << thing.name << ": said once, though opened twice";
        EXPECT_TRUE(logged.first().contains(path)) << logged.first().toStdString();
    }

    // A regular file, also through a link, is read and written as ever, and nothing is said.
    QTemporaryDir dir;
    const QString real = dir.path() + "/real.ini";
    const QString linked = dir.path() + "/defaults.ini";
    ASSERT_EQ(::symlink("real.ini", QFile::encodeName(linked).constData()), 0);
    QStringList logged;
    SystemLog::setSink([&](const QString& line) { logged << line; });
    SettingsFile::open(linked)->setValue("noAutoUpdate", true);
    EXPECT_EQ(SettingsFile::open(linked)->value("noAutoUpdate"), true);
    EXPECT_EQ(QSettings(real, QSettings::IniFormat).value("noAutoUpdate"), true);
    SystemLog::setSink({});
    EXPECT_TRUE(logged.isEmpty());
}

// The real program, with each of them where its user defaults belong: it comes up (its name on the bus) and a quit
// signal still ends it, as it does when the main thread is free.
TEST(SettingsFile, TheProgramStartsAndQuitsWhateverStandsInItsDefaultsPlace) {
    for (const NotAFile& thing : kNotFiles) {
        QTemporaryDir home;
        test::PrivateBus bus;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(name);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        environment.insert("HOME", home.path());
        for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            environment.insert(folder, home.path() + "/" + folder);
        const QString runtime = home.path() + "/runtime";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("XDG_RUNTIME_DIR", runtime);
        const QString defaults =
            home.path() + "/XDG_CONFIG_HOME/" + Bundle::builtIdentifier() + "/defaults.ini";
        ASSERT_TRUE(plant(thing, defaults)) << thing.name;

        const QDBusConnection connection = bus.connect();
        bool up = false;
        QDBusServiceWatcher watcher(Bundle::builtIdentifier(), connection,
                                    QDBusServiceWatcher::WatchForRegistration);
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, [&] { up = true; });
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(test::tallyportPath(), {});
        ASSERT_TRUE(program.waitForStarted(10000)) << thing.name;
        // A start takes a second or two; a loaded machine running the sanitized build is given more.
        EXPECT_TRUE(test::spinUntil([&] { return up || program.state() == QProcess::NotRunning; }, 30s) && up)
            << thing.name << ": not up\n"
            << program.readAll().toStdString();
        ::kill(pid_t(program.processId()), SIGTERM);
        const bool ended = program.waitForFinished(15000);
        EXPECT_TRUE(ended) << thing.name << ": a quit signal did not end it";
        if (!ended) {
            release(defaults);
            program.kill();
            program.waitForFinished();
        }
        EXPECT_EQ(kindAt(defaults), thing.kind) << thing.name;
    }
}

} // namespace
} // namespace ombrix
