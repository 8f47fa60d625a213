#include "app/ui/TallyportDelegate.h"

#include "app/BrainProcess.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QPointer>

namespace ombrix {

namespace {

void note(const QString& line) { SystemLog::write(QStringLiteral("tallyport: ") + line); }

// Only the kind is told: a frame may carry the access token or the user's own texts.
void noteFrame(const char* kind) { note(QStringLiteral("brain frame ") + QLatin1String(kind)); }

} // namespace

TallyportDelegate::TallyportDelegate(QObject* parent) : QObject(parent) {}

TallyportDelegate::~TallyportDelegate() = default;

void TallyportDelegate::applicationDidFinishLaunching() {
    m_brain = std::make_unique<BrainProcess>();
    installBrainHandlers();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TallyportDelegate::applicationWillTerminate);
    startBrain();
}

void TallyportDelegate::installBrainHandlers() {
    m_brain->onReady = [](const QUrl&) { noteFrame("ready"); };
    m_brain->onTower = [](const TowerFrame&) { noteFrame("tower"); };
    m_brain->onWaiting = [](const WaitingFrame&) { noteFrame("waiting"); };
    m_brain->onOverdue = [](const QList<WaitingSession>&) { noteFrame("overdue"); };
    m_brain->onAgents = [](const AgentsFrame&) { noteFrame("agents"); };
    m_brain->onNotify = [](const NotificationFrame&) { noteFrame("notify"); };
    m_brain->onService = [](const ServiceFrame&) { noteFrame("service"); };
    m_brain->onOnboarding = [](const OnboardingFrame&) { noteFrame("onboarding"); };
    m_brain->onExit = [](qint32 status) { note(QStringLiteral("brain ended with status ") + QString::number(status)); };
}

QCoro::Task<> TallyportDelegate::startBrain() {
    QPointer<TallyportDelegate> self(this);
    const auto failure = co_await m_brain->start();
    if (!self || !failure || failure->isCancellation())
        co_return;
    note(QStringLiteral("brain did not start: ") + failure->localizedDescription());
}

void TallyportDelegate::applicationWillTerminate() {
    // Termination waits until the engine has ended (at most 2.5 s before it is killed).
    if (m_brain)
        QCoro::waitFor(m_brain->stop());
}

} // namespace ombrix
