#include "lifecycle/DesktopRelaunch.h"
#include "lifecycle/DesktopUpdate.h"
#include "platform/Bundle.h"
#include "platform/ui/StatusItem.h"
#include "watch/ui/ActivityWindow.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// The tray item says "Ombrix" (Qt takes the StatusNotifier item's Id and Title from the application's name); the
// user's settings and the program's state stay where the program kept them before, under the bundle identifier in
// the XDG folders, whatever the application's name.
TEST(StatusItemName, TheItemIsOmbrixAndStoredFilesStayWhereTheyWere) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    const QString name = QCoreApplication::applicationName();
    const auto restore = qScopeGuard([&] {
        QCoreApplication::setApplicationName(name);
        for (const auto& [variable, value] : {std::pair{"XDG_CONFIG_HOME", config}, std::pair{"XDG_STATE_HOME", state}}) {
            if (value.isNull())
                qunsetenv(variable);
            else
                qputenv(variable, value);
        }
    });
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toUtf8());

    // The user turned automatic updates off with a copy that did not name its item yet.
    const QString defaults = home.filePath(QStringLiteral("config/") + Bundle::builtIdentifier() +
                                           QStringLiteral("/defaults.ini"));
    {
        QSettings written(defaults, QSettings::IniFormat);
        written.setValue(QStringLiteral("noAutoUpdate"), true);
    }
    ASSERT_FALSE(DesktopUpdate::isOn());

    StatusItem item(nullptr);
    item.install();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Ombrix"));
    EXPECT_FALSE(DesktopUpdate::isOn()) << "the setting is read from where it was written";
    EXPECT_EQ(Bundle::defaultsPath(), defaults);
    EXPECT_EQ(DesktopRelaunch::defaultLog(), home.filePath(QStringLiteral("state/ombrix-updates.log")));
    item.remove();
}

} // namespace
} // namespace ombrix
