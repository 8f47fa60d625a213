#include "lifecycle/DesktopUpdate.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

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

TEST(DesktopUpdate, OutputAnswersTrimmedTextOnlyForACleanExit) {
    using DesktopUpdate::Answer;
    const QString sh = QStringLiteral("/bin/sh");
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "printf '  1.4.0\\n\\n'; echo noise >&2"}), (Answer{0, "1.4.0"}));
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "printf 'a\\377b'"}), (Answer{0, QString::fromUtf8("a\uFFFDb")}));
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "true"}), (Answer{0, ""}));
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "echo 1.2; exit 3"}), (Answer{3, std::nullopt}));
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "kill -9 $$"}), (Answer{-1, std::nullopt})) << "a crash fails";
    EXPECT_EQ(DesktopUpdate::output("/nonexistent/tool", {}), (Answer{-1, std::nullopt}));
    EXPECT_EQ(DesktopUpdate::output(sh, {"-c", "exec sleep 30"}, std::chrono::milliseconds(200)),
              (Answer{-1, std::nullopt}))
        << "a tool past its limit is killed and fails";
}

TEST(DesktopUpdate, LatestAsksCurlForTheBaseAsWrittenAndKeepsTheVersionAsWritten) {
    QStringList seen;
    std::optional<QString> says;
    int status = 0;
    const DesktopUpdate::Tool tool = [&](const QString& path, const QStringList& arguments, auto limit) {
        seen = QStringList{path} + arguments;
        EXPECT_EQ(limit, std::nullopt) << "curl bounds itself";
        return DesktopUpdate::Answer{status, says};
    };
    says = "01.4.0";
    EXPECT_EQ(DesktopUpdate::latest("https://example.test/u/", tool), "01.4.0");
    EXPECT_EQ(seen, (QStringList{"/usr/bin/curl", "-fsS", "--proto", "=https", "--max-time", "30",
                                 "https://example.test/u//latest"}));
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
