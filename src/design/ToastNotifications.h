#pragma once

#include "design/Toast.h"

#include <QObject>

#include <functional>
#include <optional>

namespace ombrix {

class DesktopNotifications;

// The toasts where no window of ours can stand beside the status item (Wayland): each one becomes a desktop
// notification, its title the summary and its caption the body. As with the toast panel, one toast shows at a time:
// a transient toast takes the place of the one before and leaves after `Toast::hold`; a staying toast (an action
// and a press handler) stays until it is clicked, runs its handler then, and is taken away by `dismiss()`. A
// transient toast passes beside a staying one instead of over it.
class ToastNotifications : public QObject {
    Q_OBJECT
public:
    // `notifications` must outlive this object.
    explicit ToastNotifications(DesktopNotifications& notifications, QObject* parent = nullptr);

    void show(const Toast::Style& style, std::function<void()> press = {});
    // Forgets the staying toast and takes it away.
    void dismiss();

private:
    // One of the two places a toast can take: the transient one and the staying one.
    struct Slot {
        quint32 id = 0;
        // Raised by every post and dismissal; an answer to an older post is out of date.
        int generation = 0;
    };

    void post(Slot& slot, const Toast::Style& style, bool staying);
    void onAction(quint32 id);
    void onClosed(quint32 id);

    DesktopNotifications& m_notifications;
    Slot m_passing;
    Slot m_staying;
    std::function<void()> m_press;
};

} // namespace ombrix
