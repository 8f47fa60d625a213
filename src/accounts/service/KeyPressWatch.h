#pragma once

#include <QObject>

namespace ombrix {

// Tells whether the application is handling a key press right now. Route changes made from the keyboard are shown
// without animation; those made from a click or from a reply animate.
class KeyPressWatch final : public QObject {
    Q_OBJECT
public:
    // The process's watch, installed on the application object at first use.
    static KeyPressWatch& instance();

    bool handlingKeyPress() const { return m_depth > 0; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyPressWatch(QObject* parent);

    int m_depth = 0;
};

} // namespace ombrix
