#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>

namespace ombrix {

class CancelSignal : public QObject {
    Q_OBJECT
signals:
    void cancelled();
};

// A shared switch that asks running work to stop. Copies share one switch; a default token can never be turned.
class CancelToken {
public:
    CancelToken() = default;
    static CancelToken create();

    // Turns the switch once; later calls do nothing.
    void cancel() const;
    bool isCancelled() const;

    // Runs `action` on the first cancel while `context` lives. A token already cancelled runs it at once.
    QMetaObject::Connection onCancel(QObject* context, std::function<void()> action) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace ombrix
