#include "platform/Bundle.h"
#include "platform/SystemLog.h"
#include "platform/WindowingSystem.h"
#include "platform/XdgFolders.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

QProcessEnvironment environmentOf(std::initializer_list<std::pair<const char*, const char*>> values) {
    QProcessEnvironment environment;
    for (const auto& [name, value] : values)
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return environment;
}

// DISPLAY x WAYLAND_DISPLAY x QT_QPA_PLATFORM, for the application and for a tool mode.
TEST(WindowingSystem, TakesX11WheneverAnXServerIsReachableUnlessThePlatformIsNamed) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* platform;
        std::optional<QByteArray> application;
        std::optional<QByteArray> tool;
    };
    const std::optional<QByteArray> qtChooses;
    const QByteArray xcb("xcb"), wayland("wayland"), offscreen("offscreen");
    const Case cases[] = {
        {":0", nullptr, nullptr, xcb, xcb},
        // GNOME, Plasma and sway sessions: XWayland beside Wayland.
        {":0", "wayland-0", nullptr, xcb, xcb},
        // Wayland alone: asked for by name, so that Qt does not try X11 first.
        {nullptr, "wayland-0", nullptr, wayland, wayland},
        {nullptr, nullptr, nullptr, qtChooses, offscreen},
        // A platform the user names wins, whatever the displays.
        {":0", "wayland-0", "wayland", qtChooses, qtChooses},
        {":0", nullptr, "offscreen", qtChooses, qtChooses},
        {nullptr, "wayland-0", "xcb", qtChooses, qtChooses},
        {nullptr, nullptr, "vnc", qtChooses, qtChooses},
        // Empty variables count as unset.
        {"", "wayland-0", "", wayland, wayland},
        {":0", "", "", xcb, xcb},
        {"", "", "", qtChooses, offscreen},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        for (const auto& [name, value] :
             {std::pair{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", c.wayland}, {"QT_QPA_PLATFORM", c.platform}}) {
            if (value)
                environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        }
        SCOPED_TRACE(environment.toStringList().join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(WindowingSystem::platformFor(environment, false), c.application);
        EXPECT_EQ(WindowingSystem::platformFor(environment, true), c.tool);
    }

    // A Wayland session says so, and Qt would take Wayland for it: an X server still wins.
    EXPECT_EQ(WindowingSystem::platformFor(environmentOf({{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-1"},
                                                          {"XDG_SESSION_TYPE", "wayland"}}),
                                           false),
              xcb);
}

TEST(WindowingSystem, PlacesWindowsEverywhereButOnWayland) {
    for (const char* platform : {"xcb", "offscreen", "minimal", "vnc"})
        EXPECT_TRUE(WindowingSystem::placesWindows(QString::fromLatin1(platform))) << platform;
    for (const char* platform : {"wayland", "wayland-egl"})
        EXPECT_FALSE(WindowingSystem::placesWindows(QString::fromLatin1(platform))) << platform;
    // The tests run offscreen.
    EXPECT_TRUE(WindowingSystem::placesWindows());
}

// On X11 inside a Wayland session the panel is a Wayland surface: the X server's pointer stays where it last saw it.
// sway also centres every XWayland window it manages; GNOME, Plasma and X11 window managers put it where it asks.
TEST(WindowingSystem, KnowsWhenThePointerMissesThePanelAndWhenTheManagerCentresWindows) {
    const struct {
        const char* platform;
        QProcessEnvironment environment;
        bool pointerFollows;
        bool centres;
    } cases[] = {
        {"xcb", environmentOf({{"DISPLAY", ":0"}}), true, false},
        {"xcb", environmentOf({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", "x11"}}), true, false},
        // sway.
        {"xcb", environmentOf({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"SWAYSOCK", "/run/sway.sock"}}),
         false, true},
        // GNOME and Plasma on Wayland.
        {"xcb", environmentOf({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}}),
         false, false},
        {"xcb", environmentOf({{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}}), false, false},
        // A variable left over from a sway session in an X11 one.
        {"xcb", environmentOf({{"DISPLAY", ":0"}, {"SWAYSOCK", "/run/sway.sock"}}), true, false},
        // Off X11 nothing of ours is placed by the X server (Wayland) or the pointer is Qt's own (tests, offscreen).
        {"wayland", environmentOf({{"WAYLAND_DISPLAY", "wayland-1"}, {"SWAYSOCK", "/run/sway.sock"}}), true, false},
        {"offscreen", environmentOf({{"WAYLAND_DISPLAY", "wayland-1"}}), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " +
                     c.environment.toStringList().join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(WindowingSystem::pointerFollowsPanel(QString::fromLatin1(c.platform), c.environment),
                  c.pointerFollows);
        EXPECT_EQ(WindowingSystem::managerCentresWindows(QString::fromLatin1(c.platform), c.environment), c.centres);
    }
}

TEST(XdgFolders, UsesAbsoluteVariablesElseHomeDefaults) {
    const XdgFolders set(environmentOf({{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/d/"}, {"XDG_STATE_HOME", "rel"}}));
    EXPECT_EQ(set.dataHome(), "/d");
    EXPECT_EQ(set.stateHome(), "/home/u/.local/state");
    EXPECT_EQ(set.cacheHome(), "/home/u/.cache");
    EXPECT_EQ(set.configHome(), "/home/u/.config");
}

TEST(Bundle, ReadsInfoTextsAndToleratesAMissingOrBrokenFile) {
    const Bundle built(test::resourcesDirectory());
    EXPECT_EQ(built.identifier(), QStringLiteral("app.ombrix.desktop"));
    EXPECT_EQ(built.shortVersion(), QStringLiteral(OMBRIX_TEST_VERSION));

    QTemporaryDir dir;
    const Bundle empty(dir.path());
    EXPECT_FALSE(empty.shortVersion());

    QFile broken(dir.filePath("Info.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(R"({"CFBundleShortVersionString": 3, "CFBundleIdentifier": "x")");
    broken.close();
    EXPECT_FALSE(Bundle(dir.path()).identifier());

    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write(R"({"CFBundleShortVersionString": 3, "CFBundleIdentifier": "x"})");
    broken.close();
    EXPECT_FALSE(Bundle(dir.path()).shortVersion());
    EXPECT_EQ(Bundle(dir.path()).identifier(), QStringLiteral("x"));
}

TEST(SystemLog, SinkReceivesLinesAsGiven) {
    QStringList lines;
    SystemLog::setSink([&](const QString& line) { lines << line; });
    SystemLog::write("tallyport: hello");
    SystemLog::setSink({});
    EXPECT_EQ(lines, QStringList{"tallyport: hello"});
}

} // namespace
} // namespace ombrix
