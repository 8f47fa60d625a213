#include "accounts/service/KeyPressWatch.h"

#include <QCoreApplication>
#include <QEvent>

namespace ombrix {

KeyPressWatch::KeyPressWatch(QCoreApplication* application, QObject* parent)
    : QObject(parent), m_application(application) {
    if (m_application)
        m_application->installEventFilter(this);
}

KeyPressWatch::~KeyPressWatch() {
    if (m_application)
        m_application->removeEventFilter(this);
}

bool KeyPressWatch::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the key press before its handler runs; the queued call runs once the event loop has come back,
    // that is after the handler and everything it did synchronously.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        ++m_depth;
        QMetaObject::invokeMethod(
            this, [this] { --m_depth; }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ombrix
