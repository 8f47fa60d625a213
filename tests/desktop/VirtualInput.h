#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

struct wl_display;
struct wl_interface;
struct wl_proxy;

namespace ombrix::test {

// A device of the test's own on a wlroots compositor (sway), which the compositor takes for one more device of its
// first seat: the connection it came by, the seat, the global that made it, and the device itself, all let go of with
// it once the compositor has read what was sent.
class VirtualDevice {
public:
    VirtualDevice(const VirtualDevice&) = delete;
    VirtualDevice& operator=(const VirtualDevice&) = delete;

protected:
    // The requests that destroy the manager (none: it has no such request) and the device.
    VirtualDevice(std::optional<quint32> destroyManager, quint32 destroyDevice);
    ~VirtualDevice();

    // Makes the device with the request `create` of the global `manager` on the compositor whose socket is `socket`
    // (a path, or a name in its runtime folder); false when the compositor does not answer or offers no such global.
    bool make(const QString& socket, const wl_interface& manager, quint32 create, const wl_interface& device);
    // Waits until the compositor has read what was sent.
    void send();

    wl_display* m_display = nullptr;
    wl_proxy* m_device = nullptr;
    quint32 m_time = 0;

private:
    std::optional<quint32> m_destroyManager;
    quint32 m_destroyDevice;
    wl_proxy* m_seat = nullptr;
    wl_proxy* m_manager = nullptr;
};

// A mouse of the test's own, made through the compositor's virtual pointer protocol: a press reaches whatever window
// lies under it, X11 ones through XWayland too, and the compositor gives focus and raises windows as it does for a
// person's clicks. A headless compositor has no pointer of its own, and XWayland hands the X server's own fake input
// (XTEST) to no window without one.
class VirtualPointer : public VirtualDevice {
public:
    // The pointer on the compositor whose socket is `socket`; none when the compositor does not answer or offers no
    // virtual pointers.
    static std::unique_ptr<VirtualPointer> connect(const QString& socket);

    // Moves to `at` of a layout of `layout`'s size whose corner is 0,0.
    void moveTo(const QPoint& at, const QSize& layout);
    // A press and a release of the left button where the pointer is.
    void click();

private:
    VirtualPointer();
};

// A keyboard of the test's own, made through the compositor's virtual keyboard protocol with a US layout: its keys
// reach the window the compositor gave the keyboard, as a person's typing does. A headless compositor has no keyboard
// of its own, and without one Wayland programs hear of no window having the keyboard at all.
class VirtualKeyboard : public VirtualDevice {
public:
    // The keyboard on the compositor whose socket is `socket`; none when the compositor does not answer or offers no
    // virtual keyboards.
    static std::unique_ptr<VirtualKeyboard> connect(const QString& socket);

    // A press and a release of the key `name` (as xdotool names it: "Escape", "Return", "Up", "Down", "Tab",
    // "space"); false for a key it does not know.
    bool type(const char* name);

private:
    VirtualKeyboard();
};

} // namespace ombrix::test
