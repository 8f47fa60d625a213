#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <vector>

namespace ombrix::test {

// A file under tests/fixtures.
QString fixturePath(const QString& name);
QByteArray readFixture(const QString& name);

// A folder under the build tree where tests leave what a person may want to look at (rendered images, logs).
QString outputPath(const QString& name);

// The built program and resources directory.
QString tallyportPath();
QString resourcesDirectory();

// Whether this is CI's run (CI=true), which installs every program the tests start and runs them as root: there, a
// test that would skip for want of a program or a privilege fails instead.
bool onCi();

// Why this process can have no working inotify now, or an empty text when it can. The kernel counts a user's inotify
// instances and watches across every program of the same real user (fs.inotify.max_user_instances, 128 on Debian;
// fs.inotify.max_user_watches), so a desktop's own programs may hold them all. A test of what inotify tells skips
// saying this, on CI's run too: what is missing is not a program or a privilege of the run but what the machine's
// other programs hold, and the rows without inotify still run.
QString inotifyMissing();

// The inotify instances (each with a watch) that `inotifyMissing` finds, `count` of them, held from when a test asks
// until the code under test opens its own: what the test starts meanwhile (a bus daemon watches its folders with
// inotify) cannot take the last ones the machine had. `missing()` says why they could not all be had, empty when they
// are held; `release()` lets them go, right before the code under test asks for its own.
class InotifyHold {
public:
    explicit InotifyHold(int count = 1);
    ~InotifyHold();
    InotifyHold(const InotifyHold&) = delete;
    InotifyHold& operator=(const InotifyHold&) = delete;
    const QString& missing() const { return m_missing; }
    void release();

private:
    std::vector<int> m_instances;
    QString m_missing;
};

// Runs the event loop until `done` answers true or the time is up; answers whether it became true.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Lets the event loop handle what is already queued (posted events, deferred deletes, timers due now), and what
// that work queues in turn, a few rounds deep; it never waits for time to pass.
void drainEvents();

// Puts an environment variable back as it was when this was made, then runs `after` (which lets whatever read the
// variable read it again), when it goes out of scope.
class EnvironmentRestore {
public:
    explicit EnvironmentRestore(const char* name, std::function<void()> after = {});
    ~EnvironmentRestore();
    EnvironmentRestore(const EnvironmentRestore&) = delete;
    EnvironmentRestore& operator=(const EnvironmentRestore&) = delete;

private:
    const char* m_name;
    QByteArray m_before;
    bool m_wasSet;
    std::function<void()> m_after;
};

} // namespace ombrix::test
