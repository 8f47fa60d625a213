#include "design/ToastNotifications.h"

#include "platform/DesktopNotifications.h"

#include <QPointer>

#include <cmath>

namespace ombrix {

ToastNotifications::ToastNotifications(DesktopNotifications& notifications, QObject* parent)
    : QObject(parent), m_notifications(notifications) {
    connect(&m_notifications, &DesktopNotifications::actionInvoked, this,
            [this](quint32 id, const QString&) { onAction(id); });
    connect(&m_notifications, &DesktopNotifications::closed, this, &ToastNotifications::onClosed);
}

void ToastNotifications::show(const Toast::Style& style, std::function<void()> press) {
    const bool staying = style.action.has_value() && press;
    if (staying)
        m_press = std::move(press);
    post(staying ? m_staying : m_passing, style, staying);
}

void ToastNotifications::post(Slot& slot, const Toast::Style& style, bool staying) {
    DesktopNotifications::Notice notice{style.title, style.caption, slot.id, {}, 0};
    if (staying) {
        // A click on the notification or on its button does what a click on the pill does.
        notice.actions = {DesktopNotifications::kDefaultAction, *style.action};
    } else {
        notice.timeout = qint32(std::lround(Toast::hold * 1000));
    }
    const int generation = ++slot.generation;
    const bool passing = &slot == &m_passing;
    m_notifications.post(notice, [self = QPointer(this), passing, generation](quint32 id) {
        if (!self)
            return;
        Slot& slot = passing ? self->m_passing : self->m_staying;
        if (generation == slot.generation) {
            slot.id = id;
            return;
        }
        // A newer toast or a dismissal came before the server's answer: this one must not stay beside it.
        if (id != slot.id)
            self->m_notifications.close(id);
    });
}

void ToastNotifications::dismiss() {
    m_press = {};
    ++m_staying.generation;
    m_notifications.close(m_staying.id);
    m_staying.id = 0;
}

void ToastNotifications::onAction(quint32 id) {
    if (id == 0 || id != m_staying.id || !m_press)
        return;
    // As with the pill: the toast takes itself away, then the action runs.
    const std::function<void()> press = std::move(m_press);
    dismiss();
    press();
}

void ToastNotifications::onClosed(quint32 id) {
    if (id == 0)
        return;
    if (id == m_passing.id)
        m_passing.id = 0;
    if (id == m_staying.id) {
        // Closed by the user: nothing is left to click.
        m_staying.id = 0;
        m_press = {};
    }
}

} // namespace ombrix
