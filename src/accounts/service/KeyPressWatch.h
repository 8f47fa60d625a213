#pragma once

#include <QObject>

class QCoreApplication;

namespace ombrix {

// Tells whether the application is handling a key press right now. Route changes made from the keyboard are shown
// without animation; those made from a click or from a reply animate. The application makes one and hands it to
// whatever needs to know.
class KeyPressWatch final : public QObject {
    Q_OBJECT
public:
    // Watches every event the application object dispatches, for as long as this watch lives.
    explicit KeyPressWatch(QCoreApplication* application, QObject* parent = nullptr);
    ~KeyPressWatch() override;

    bool handlingKeyPress() const { return m_depth > 0; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoreApplication* m_application;
    int m_depth = 0;
};

} // namespace ombrix
