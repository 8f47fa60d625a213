#include "app/BrainProcess.h"

#include "app/BrainChild.h"
#include "app/BrainLineReader.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QSemaphore>

#include <QCoroFuture>

#include <condition_variable>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace ombrix {

// The one serial queue for every write to and close of the engine's input, so that a stop's close comes after
// every command already sent. Its thread is detached: a write stuck on a full pipe never holds up the main thread,
// and ends when the engine is killed.
class BrainWriter {
public:
    static std::shared_ptr<BrainWriter> create() {
        auto writer = std::shared_ptr<BrainWriter>(new BrainWriter);
        std::thread([writer] { writer->run(); }).detach();
        return writer;
    }

    void enqueue(std::function<void()> job) {
        {
            std::lock_guard locker(m_lock);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    // Blocking: queues the job and returns once it has run.
    void enqueueAndWait(std::function<void()> job) {
        auto done = std::make_shared<std::promise<void>>();
        auto ran = done->get_future();
        enqueue([job = std::move(job), done] {
            job();
            done->set_value();
        });
        ran.wait();
    }

    void finish() {
        {
            std::lock_guard locker(m_lock);
            m_finished = true;
        }
        m_wake.notify_one();
    }

private:
    BrainWriter() = default;

    void run() {
        // A write to an engine that went away then fails with EPIPE instead of ending the program.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock locker(m_lock);
                m_wake.wait(locker, [this] { return m_finished || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_finished = false;
};

namespace {

const QStringList kAdmittedCommands = {
    QStringLiteral("refresh"),
    QStringLiteral("view"),
    QStringLiteral("goodbye"),
    QStringLiteral("service"),
    QStringLiteral("service-answer on"),
    QStringLiteral("service-answer later"),
    QStringLiteral("onboarding-watch"),
    QStringLiteral("onboarding-rest"),
    QStringLiteral("onboarding-answer finished"),
    QStringLiteral("onboarding-answer skipped"),
};

// Runs blocking work on its own thread; the future reports back on the thread that awaits it.
template <typename T, typename F>
QFuture<T> inBackground(F work) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    std::thread([promise, work = std::move(work)]() mutable {
        if constexpr (std::is_void_v<T>)
            work();
        else
            promise->addResult(work());
        promise->finish();
    }).detach();
    return future;
}

// Characters of one pipe's lines that may wait for the main thread at once; a whole line always fits.
constexpr qsizetype kInFlightCharacters = 16 * BrainLineReader::kLineLimit;

void closeIgnoringErrors(int fd) { ::close(fd); }

// Posts to the main thread; dropped when the application object is already gone.
template <typename F>
void onMainThread(F job) {
    if (auto* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(job), Qt::QueuedConnection);
}

} // namespace

const QList<int> BrainProcess::waitAlerts = {0, 2, 5, 15};

bool BrainProcess::admits(const QString& line) {
    if (kAdmittedCommands.contains(line))
        return true;
    for (const int minutes : waitAlerts)
        if (line == QStringLiteral("wait-alert ") + QString::number(minutes))
            return true;
    return false;
}

QString BrainProcess::masked(const QString& line) {
    static const QRegularExpression token(QStringLiteral(R"(([?&]t=)[^&#\s]*)"));
    QString result = line;
    return result.replace(token, QStringLiteral("\\1[redacted]"));
}

BrainProcess::BrainProcess(Configuration configuration, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_writer(BrainWriter::create()) {}

BrainProcess::~BrainProcess() {
    if (m_input)
        m_writer->enqueue([fd = *m_input] { closeIgnoringErrors(fd); });
    m_writer->finish();
    if (m_child)
        std::thread([child = m_child] { BrainLaunchPlan::terminateAndWait(*child); }).detach();
}

std::optional<qint32> BrainProcess::processIdentifier() const {
    if (!m_child)
        return std::nullopt;
    return qint32(m_child->pid());
}

QCoro::Task<std::optional<BrainError>> BrainProcess::start() {
    if (m_child || m_starting || m_stopping)
        co_return std::nullopt;
    const qint64 token = ++m_generation;
    m_starting = true;
    QPointer<BrainProcess> self(this);
    // Whichever way the start ends; a stop that took over owns these fields by then.
    const auto settle = [this, token] {
        if (m_generation == token) {
            m_starting = false;
            m_startup.reset();
        }
    };

    BrainLaunchPlan plan;
    if (m_launchPlan) {
        plan = *m_launchPlan;
    } else {
        auto resolution = inBackground<Resolution>([configuration = m_configuration]() -> Resolution {
            try {
                return BrainLaunchPlan::resolve(configuration);
            } catch (const BrainError& error) {
                return error;
            }
        });
        m_startup = resolution;
        const Resolution resolved = co_await resolution;
        if (!self)
            co_return BrainError::cancellation();
        if (const auto* error = std::get_if<BrainError>(&resolved)) {
            settle();
            co_return *error;
        }
        plan = std::get<BrainLaunchPlan>(resolved);
    }
    if (m_generation != token || m_stopping) {
        settle();
        co_return BrainError::cancellation();
    }
    m_launchPlan = plan;

    int input[2], output[2], errors[2];
    bool piped = ::pipe2(input, O_CLOEXEC) == 0;
    piped = piped && ::pipe2(output, O_CLOEXEC) == 0;
    if (!piped) {
        const int number = errno;
        settle();
        co_return BrainError::posix(number);
    }
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        const int number = errno;
        for (const int fd : {input[0], input[1], output[0], output[1]})
            ::close(fd);
        settle();
        co_return BrainError::posix(number);
    }
    int spawnError = 0;
    auto child = BrainChild::spawn(plan.node, plan.arguments, plan.environment, plan.directory,
                                   {input[0], output[1], errors[1]}, &spawnError);
    for (const int fd : {input[0], output[1], errors[1]})
        ::close(fd);
    if (!child) {
        for (const int fd : {input[1], output[0], errors[0]})
            ::close(fd);
        settle();
        co_return BrainError::posix(spawnError);
    }

    m_child = child;
    m_input = input[1];
    watch(child);
    read(output[0], token, false);
    read(errors[0], token, true);
    log(QStringLiteral("brain mode=") + (plan.bundled ? QStringLiteral("bundled") : QStringLiteral("source")) +
        QStringLiteral(" runtime=") + plan.node + QStringLiteral(" pid=") + QString::number(child->pid()));
    settle();
    co_return std::nullopt;
}

void BrainProcess::watch(const std::shared_ptr<BrainChild>& process) {
    QPointer<BrainProcess> self(this);
    std::thread([self, process] {
        const int status = process->waitForExit();
        onMainThread([self, process, status] {
            if (self)
                self->exited(process, status);
        });
    }).detach();
}

void BrainProcess::exited(const std::shared_ptr<BrainChild>& process, int status) {
    if (!m_child || m_child != process)
        return;
    ++m_generation;
    m_child.reset();
    if (m_input) {
        m_writer->enqueue([fd = *m_input] { closeIgnoringErrors(fd); });
        m_input.reset();
    }
    if (onExit)
        onExit(status);
}

void BrainProcess::read(int fd, qint64 token, bool errors) {
    QPointer<BrainProcess> self(this);
    std::thread([fd, token, errors, self] {
        // Lines wait for the main thread within a fixed budget: an engine that writes faster than the main thread
        // reads is slowed down at its pipe instead of growing the application's event queue without end.
        auto budget = std::make_shared<QSemaphore>(int(kInFlightCharacters));
        BrainLineReader::drain(fd, [&](QString text) {
            const int cost = int(text.size()) + 1;
            budget->acquire(cost);
            if (!QCoreApplication::instance()) {
                budget->release(cost);
                return;
            }
            onMainThread([self, token, errors, text = std::move(text), budget, cost] {
                if (self)
                    self->deliver(token, errors, text);
                budget->release(cost);
            });
        });
    }).detach();
}

void BrainProcess::deliver(qint64 token, bool errors, const QString& text) {
    // Everything an ended, stopped or replaced engine wrote is dropped, even lines still in flight.
    if (token != m_generation)
        return;
    if (errors) {
        log(QStringLiteral("brain: ") + text);
        return;
    }
    if (const auto frame = BrainFrame::decode(text))
        dispatch(*frame);
    else if (BrainFrame::isMarked(text))
        log(QStringLiteral("discarded malformed brain frame"));
    else
        log(QStringLiteral("brain: ") + text);
}

void BrainProcess::dispatch(const BrainFrame& frame) {
    const auto call = [](const auto& callback, const auto& value) {
        if (callback)
            callback(value);
    };
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, BrainFrame::Ready>)
                call(onReady, payload.url);
            else if constexpr (std::is_same_v<T, TowerFrame>)
                call(onTower, payload);
            else if constexpr (std::is_same_v<T, WaitingFrame>)
                call(onWaiting, payload);
            else if constexpr (std::is_same_v<T, BrainFrame::Overdue>)
                call(onOverdue, payload.sessions);
            else if constexpr (std::is_same_v<T, AgentsFrame>)
                call(onAgents, payload);
            else if constexpr (std::is_same_v<T, NotificationFrame>)
                call(onNotify, payload);
            else if constexpr (std::is_same_v<T, ServiceFrame>)
                call(onService, payload);
            else if constexpr (std::is_same_v<T, OnboardingFrame>)
                call(onOnboarding, payload);
        },
        frame.payload());
}

void BrainProcess::log(const QString& message) {
    const QString line = masked(message);
    if (onLog)
        onLog(line);
    else
        SystemLog::write(QStringLiteral("tallyport: ") + line);
}

void BrainProcess::send(const QString& line) {
    if (!admits(line) || m_stopping || !m_child || !m_child->isRunning() || !m_input)
        return;
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    m_writer->enqueue([fd = *m_input, bytes] {
        ssize_t written;
        do
            written = ::write(fd, bytes.constData(), size_t(bytes.size()));
        while (written < 0 && errno == EINTR);
    });
}

QCoro::Task<> BrainProcess::stop() {
    if (m_stopping) {
        const QFuture<void> running = *m_stopping;
        co_await running;
        co_return;
    }
    ++m_generation;
    const auto child = m_child;
    const auto input = std::exchange(m_input, std::nullopt);
    const auto startup = m_startup;
    auto finished = std::make_shared<QPromise<void>>();
    finished->start();
    m_stopping = finished->future();

    QPointer<BrainProcess> self(this);
    // Kept in a local: this compiler mishandles temporaries with captures inside a co_await expression.
    const QFuture<void> ended = inBackground<void>([child, input, startup, writer = m_writer] {
        if (startup) {
            QFuture<Resolution> pending = *startup;
            pending.waitForFinished();
        }
        std::thread terminator;
        if (child)
            terminator = std::thread([child] { BrainLaunchPlan::terminateAndWait(*child); });
        writer->enqueueAndWait([input] {
            if (input)
                closeIgnoringErrors(*input);
        });
        if (terminator.joinable())
            terminator.join();
    });
    co_await ended;
    if (self) {
        // onExit comes once per child: from here or from the end handler, whichever reaches the main thread first.
        if (child && m_child == child)
            exited(child, child->status().value_or(-1));
        m_startup.reset();
        m_starting = false;
        m_stopping.reset();
    }
    finished->finish();
}

} // namespace ombrix
