#include "app/BrainProcess.h"

#include "accounts/service/WaitAlertMinutes.h"
#include "app/BrainChild.h"
#include "app/BrainPipeReader.h"
#include "app/BrainPipeWriter.h"
#include "foundation/WrittenAddress.h"
#include "platform/SystemLog.h"

#include <QPointer>
#include <QPromise>

#include <QCoroFuture>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ombrix {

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

const QString kRedacted = QStringLiteral("[redacted]");

// A token shorter than this is not looked for in the log: it would blot out ordinary words.
constexpr qsizetype kShortestSearchedToken = 8;

// Resolves the plan and hands the answer to everyone who waits for it: the start, and a stop that came meanwhile.
QCoro::Task<> fulfil(std::shared_ptr<QPromise<BrainLaunchPlan::Resolution>> promise,
                     BrainProcessConfiguration configuration) {
    const BrainLaunchPlan::Resolution resolution = co_await BrainLaunchPlan::resolve(std::move(configuration));
    promise->addResult(resolution);
    promise->finish();
}

} // namespace

bool BrainProcess::admits(const QString& line) {
    if (kAdmittedCommands.contains(line))
        return true;
    for (const int minutes : kWaitAlertMinutes)
        if (line == QStringLiteral("wait-alert ") + QString::number(minutes))
            return true;
    return false;
}

QString BrainProcess::masked(const QString& line) {
    if (!line.contains(QLatin1String("t="), Qt::CaseInsensitive))
        return line;
    QString result;
    result.reserve(line.size());
    qsizetype at = 0;
    while (at < line.size()) {
        const QChar c = line[at];
        result.append(c);
        ++at;
        if ((c != u'?' && c != u'&') || !QStringView(line).mid(at).startsWith(u"t=", Qt::CaseInsensitive))
            continue;
        result.append(QStringView(line).mid(at, 2));
        at += 2;
        // The token ends at the next item, the fragment, or any white space (not only the ASCII space).
        while (at < line.size() && line[at] != u'&' && line[at] != u'#' && !line[at].isSpace())
            ++at;
        result.append(kRedacted);
    }
    return result;
}

QString BrainProcess::redacted(const QString& line, const QStringList& forms) {
    if (forms.isEmpty())
        return masked(line);
    // Whoever prints the token may change its letter case or break it with white space (wrapped, grouped), so it is
    // looked for in the line with its white space taken out, in any case, and cut from the line with what lies
    // between its first and last characters.
    QString compact;
    QList<qsizetype> from;
    compact.reserve(line.size());
    from.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (!line[i].isSpace()) {
            compact.append(line[i]);
            from.append(i);
        }
    }
    QList<std::pair<qsizetype, qsizetype>> cuts;
    for (const QString& form : forms)
        for (qsizetype at = compact.indexOf(form, 0, Qt::CaseInsensitive); at >= 0;
             at = compact.indexOf(form, at + form.size(), Qt::CaseInsensitive))
            cuts.append({from[at], from[at + form.size() - 1] + 1});
    std::sort(cuts.begin(), cuts.end());
    QString result;
    result.reserve(line.size());
    qsizetype copied = 0;
    for (const auto& [start, end] : std::as_const(cuts)) {
        // Two forms may be said overlapping: the later cut only takes what the earlier left.
        if (end <= copied)
            continue;
        if (start >= copied) {
            result.append(QStringView(line).mid(copied, start - copied));
            result.append(kRedacted);
        }
        copied = end;
    }
    result.append(QStringView(line).mid(copied));
    return masked(result);
}

void BrainProcess::Later::operator()(QObject* object) const {
    if (object)
        object->deleteLater();
}

BrainProcess::BrainProcess(Configuration configuration, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)) {}

BrainProcess::~BrainProcess() {
    // Nothing more is handed on from here, not even from a read under way.
    closePipes();
    // The host goes with the program's end, when no event loop is left to wait out a stop's grace: an engine that
    // still runs is killed, not left behind.
    kill();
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
        auto promise = std::make_shared<QPromise<Resolution>>();
        promise->start();
        const QFuture<Resolution> resolution = promise->future();
        m_startup = resolution;
        fulfil(promise, m_configuration);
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
    connect(child.get(), &BrainChild::ended, this,
            [this, process = child.get()](int status) { childEnded(process, status); });
    m_input.reset(new BrainPipeWriter(input[1]));
    const auto reader = [this, token](int fd, bool fromErrors) {
        return new BrainPipeReader(
            fd, [this, token, fromErrors](QByteArrayView utf8) { deliver(token, fromErrors, utf8); },
            [this] { endWhenRead(); });
    };
    m_output.reset(reader(output[0], false));
    m_errors.reset(reader(errors[0], true));
    log(QStringLiteral("brain mode=") + (plan.bundled ? QStringLiteral("bundled") : QStringLiteral("source")) +
        QStringLiteral(" runtime=") + plan.node + QStringLiteral(" pid=") + QString::number(child->pid()));
    settle();
    co_return std::nullopt;
}

void BrainProcess::childEnded(BrainChild* process, int status) {
    if (!m_child || m_child.get() != process || m_endStatus)
        return;
    m_endStatus = status;
    // What the engine wrote before it ended is still read, and no more: a process it left behind may hold the
    // pipes open for ever. Both amounts are taken before either pipe hands on a line.
    const qsizetype outputLeft = m_output ? m_output->available() : 0;
    const qsizetype errorsLeft = m_errors ? m_errors->available() : 0;
    if (m_output && m_output->isOpen())
        m_output->closeAfter(outputLeft);
    if (m_errors && m_errors->isOpen())
        m_errors->closeAfter(errorsLeft);
    endWhenRead();
}

void BrainProcess::endWhenRead() {
    if (!m_child || !m_endStatus)
        return;
    if ((m_output && m_output->isOpen()) || (m_errors && m_errors->isOpen()))
        return;
    exited(m_child, *m_endStatus);
}

void BrainProcess::exited(const std::shared_ptr<BrainChild>& process, int status) {
    if (!m_child || m_child != process)
        return;
    ++m_generation;
    m_child.reset();
    m_endStatus.reset();
    // Its lines no longer count: the pipes go now, even if a process it left behind still holds the other ends.
    closePipes();
    if (onExit)
        onExit(status);
}

void BrainProcess::closePipes() {
    if (m_input)
        m_input->closeNow();
    m_input.reset();
    for (auto* reader : {&m_output, &m_errors}) {
        if (*reader)
            (*reader)->close();
        reader->reset();
    }
}

void BrainProcess::deliver(qint64 token, bool errors, QByteArrayView utf8) {
    // Everything an ended, stopped or replaced engine wrote is dropped, even lines still being read.
    if (token != m_generation)
        return;
    const std::string_view line(utf8.data(), size_t(utf8.size()));
    if (errors || !line.starts_with(BrainFrame::marker)) {
        log(QStringLiteral("brain: ") + BrainLineReader::text(utf8));
        return;
    }
    if (const auto frame = BrainFrame::decode(line))
        dispatch(*frame);
    else
        log(QStringLiteral("discarded malformed brain frame"));
}

void BrainProcess::dispatch(const BrainFrame& frame) {
    const auto call = [](const auto& callback, const auto& value) {
        if (callback)
            callback(value);
    };
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, BrainFrame::Ready>) {
                learnToken(payload.address);
                if (onReady)
                    onReady(payload.url, payload.address);
            } else if constexpr (std::is_same_v<T, TowerFrame>) {
                call(onTower, payload);
            } else if constexpr (std::is_same_v<T, WaitingFrame>) {
                call(onWaiting, payload);
            } else if constexpr (std::is_same_v<T, BrainFrame::Overdue>) {
                call(onOverdue, payload.sessions);
            } else if constexpr (std::is_same_v<T, AgentsFrame>) {
                call(onAgents, payload);
            } else if constexpr (std::is_same_v<T, NotificationFrame>) {
                call(onNotify, payload);
            } else if constexpr (std::is_same_v<T, ServiceFrame>) {
                call(onService, payload);
            } else if constexpr (std::is_same_v<T, OnboardingFrame>) {
                call(onOnboarding, payload);
            }
        },
        frame.payload());
}

void BrainProcess::learnToken(const QString& address) {
    const auto written = WrittenAddress::read(address);
    if (!written)
        return;
    QStringList forms;
    if (const auto token = written->firstQueryValue(u"t")) {
        forms << *token << QString::fromLatin1(QUrl::toPercentEncoding(*token));
        // The value exactly as the address wrote it, which may escape other characters than we would.
        for (const QStringView item : QStringView(*written->query).split(u'&'))
            if (item.startsWith(u"t=")) {
                forms << item.mid(2).toString();
                break;
            }
    }
    // As the search sees them: without white space, and forms that differ in case alone are one.
    for (QString& form : forms) {
        form.removeIf([](QChar c) { return c.isSpace(); });
        form = form.toLower();
    }
    forms.removeIf([](const QString& form) { return form.size() < kShortestSearchedToken; });
    forms.removeDuplicates();
    m_tokenForms = forms;
}

void BrainProcess::log(const QString& message) {
    const QString line = redacted(message, m_tokenForms);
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
    m_input->write(std::move(bytes));
}

void BrainProcess::kill() {
    if (m_child)
        m_child->signal(SIGKILL);
}

QCoro::Task<> BrainProcess::stop() {
    if (m_stopping) {
        const QFuture<void> running = *m_stopping;
        co_await running;
        co_return;
    }
    ++m_generation;
    const auto child = m_child;
    auto input = std::move(m_input);
    const auto startup = m_startup;
    auto finished = std::make_shared<QPromise<void>>();
    finished->start();
    m_stopping = finished->future();
    QPointer<BrainProcess> self(this);

    if (startup) {
        const QFuture<Resolution> pending = *startup;
        co_await pending; // its answer no longer matters, only that it is in
    }
    // The close comes after every command already sent; an engine that no longer reads loses them at its end.
    if (input)
        input->closeWhenWritten();
    if (child)
        co_await BrainLaunchPlan::terminateAndWait(child);
    input.reset();
    if (self) {
        // onExit comes once per child: from here or from the end handler, whichever comes first.
        if (child && m_child == child)
            exited(child, child->status().value_or(-1));
        m_startup.reset();
        m_starting = false;
        m_stopping.reset();
    }
    finished->finish();
}

} // namespace ombrix
