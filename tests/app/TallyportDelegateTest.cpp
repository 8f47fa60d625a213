#include "app/ui/TallyportDelegate.h"

#include "platform/SystemLog.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMutex>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// Sets environment variables for the length of a test.
class ScopedEnvironment {
public:
    void set(const char* name, const QByteArray& value) {
        m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : m_saved)
            value ? qputenv(name, *value) : qunsetenv(name);
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

TEST(TallyportDelegate, SupervisesTheDemonstrationEngineUntilTheApplicationQuits) {
    ScopedEnvironment environment;
    environment.set("SHELL", test::fixturePath("brain/quiet-shell").toUtf8());
    environment.set("TALLYPORT_DEMO_SCENARIO", test::fixturePath("brain/scenario.json").toUtf8());
    QMutex lock;
    QStringList logs;
    SystemLog::setSink([&](const QString& line) {
        QMutexLocker locker(&lock);
        logs << line;
    });

    {
        TallyportDelegate delegate;
        delegate.applicationDidFinishLaunching();
        const QRegularExpression launched("^tallyport: brain mode=bundled runtime=\\S+ pid=\\d+$");
        EXPECT_TRUE(test::spinUntil(
            [&] {
                QMutexLocker locker(&lock);
                return !logs.filter(launched).isEmpty();
            },
            15s));
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QApplication::exec();
    }
    SystemLog::setSink({});

    // Without its own log callback the host writes to the system log.
    EXPECT_EQ(logs.filter(QRegularExpression("^tallyport: brain mode=bundled runtime=\\S+ pid=\\d+$")).size(), 1);
    // Frames go to their handlers, never to the log.
    EXPECT_TRUE(logs.filter("brain frame").isEmpty()) << logs.join('\n').toStdString();
    EXPECT_EQ(logs.filter("tallyport: brain ended with status ").size(), 1) << logs.join('\n').toStdString();
    for (const auto& line : logs)
        EXPECT_FALSE(line.contains("?t=") && !line.contains("[redacted]")) << line.toStdString();
}

} // namespace
} // namespace ombrix
