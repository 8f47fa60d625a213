#include "app/ui/TallyportDelegate.h"

#include "app/BrainProcess.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QPointer>

namespace ombrix {

namespace {

void note(const QString& line) { SystemLog::write(QStringLiteral("tallyport: ") + line); }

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
