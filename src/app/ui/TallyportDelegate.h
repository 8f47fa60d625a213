#pragma once

#include <QObject>

#include <QCoroTask>

#include <memory>

namespace ombrix {

class BrainProcess;

// The menu-bar application's delegate: owns the long-lived objects of the interface and wires them together.
// For now it supervises the engine alone: it starts it at launch and stops it before the application ends.
class TallyportDelegate : public QObject {
    Q_OBJECT
public:
    explicit TallyportDelegate(QObject* parent = nullptr);
    ~TallyportDelegate() override;

    void applicationDidFinishLaunching();

private:
    void installBrainHandlers();
    QCoro::Task<> startBrain();
    void applicationWillTerminate();

    std::unique_ptr<BrainProcess> m_brain;
};

} // namespace ombrix
