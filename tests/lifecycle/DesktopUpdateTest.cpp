#include "lifecycle/DesktopUpdate.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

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
    ConfigHome home;
    EXPECT_TRUE(DesktopUpdate::defaultsPath().startsWith(home.path() + "/app.ombrix.desktop/"));
    EXPECT_TRUE(DesktopUpdate::isOn()) << "no default written reads as on";

    DesktopUpdate::setOn(false);
    EXPECT_FALSE(DesktopUpdate::isOn());
    // Stored at once, as the opposite of the value.
    EXPECT_TRUE(QSettings(DesktopUpdate::defaultsPath(), QSettings::IniFormat).value("noAutoUpdate").toBool());

    DesktopUpdate::setOn(true);
    EXPECT_TRUE(DesktopUpdate::isOn());
    EXPECT_FALSE(QSettings(DesktopUpdate::defaultsPath(), QSettings::IniFormat).value("noAutoUpdate").toBool());
}

} // namespace
} // namespace ombrix
