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

TEST(WindowingSystem, ChoosesX11WhenBothDisplaysAndOffscreenForToolsWithNone) {
    struct Case {
        QProcessEnvironment environment;
        bool toolMode;
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {environmentOf({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}), false, QByteArray("xcb")},
        {environmentOf({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "w"}, {"QT_QPA_PLATFORM", "wayland"}}), false, {}},
        {environmentOf({{"WAYLAND_DISPLAY", "wayland-0"}}), false, {}},
        {environmentOf({{"DISPLAY", ":0"}}), true, {}},
        {environmentOf({}), true, QByteArray("offscreen")},
        {environmentOf({}), false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowingSystem::platformFor(c.environment, c.toolMode), c.expected);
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
