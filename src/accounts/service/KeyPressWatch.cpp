#include "accounts/service/KeyPressWatch.h"

#include <QCoreApplication>
#include <QEvent>

namespace ombrix {

KeyPressWatch::KeyPressWatch(QObject* parent) : QObject(parent) {}

KeyPressWatch& KeyPressWatch::instance() {
    static KeyPressWatch* watch = [] {
        auto* app = QCoreApplication::instance();
        auto* created = new KeyPressWatch(app);
        if (app)
            app->installEventFilter(created);
        return created;
    }();
    return *watch;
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
