#pragma once

#include "app/ui/TallyportDelegate.h"

#include <memory>

namespace ombrix {

class ChimePlayer;
class DesktopAppearance;
class DesktopNotifications;
class KeyPressWatch;
class QuitSignals;
class Toast;
class ToastNotifications;

// The application's own desktop facilities, made once by the application and handed to the delegate: the reader
// of the desktop's appearance, the key-press watch, the chime player, the notifications, the toast panel (made on
// the first toast, so that a second instance that only hands over never makes a window; the desktop's notifications
// where the windowing system places every window itself) and the quit signals.
class DesktopServices {
public:
    DesktopServices();
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    // The delegate's view of them; valid while this object lives.
    TallyportDelegate::Desktop desktop();

    QuitSignals& quitSignals() { return *m_quitSignals; }
    const DesktopAppearance& appearance() const { return *m_appearance; }

private:
    Toast& toast();

    std::unique_ptr<DesktopAppearance> m_appearance;
    std::unique_ptr<KeyPressWatch> m_keys;
    std::unique_ptr<ChimePlayer> m_chimes;
    std::unique_ptr<DesktopNotifications> m_notifications;
    std::unique_ptr<QuitSignals> m_quitSignals;
    std::unique_ptr<Toast> m_toast;
    // The toasts where the toast panel cannot stand beside the status item.
    std::unique_ptr<ToastNotifications> m_notifiedToasts;
};

} // namespace ombrix
