#pragma once

#include <QObject>

namespace ombrix {

// The menu-bar application's delegate: owns the long-lived objects of the interface and wires them together.
class TallyportDelegate : public QObject {
    Q_OBJECT
public:
    explicit TallyportDelegate(QObject* parent = nullptr);
    ~TallyportDelegate() override;

    void applicationDidFinishLaunching();
};

} // namespace ombrix
