#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>

struct wl_display;
struct wl_proxy;

namespace ombrix::test {

// A mouse of the test's own on a wlroots compositor (sway), made through its virtual pointer protocol: the
// compositor takes it for one more pointer of its seat, so a press reaches whatever window lies under it, X11 ones
// through XWayland too, and the compositor gives focus and raises windows as it does for a person's clicks. A
// headless compositor has no pointer of its own, and XWayland hands the X server's own fake input (XTEST) to no
// window without one.
class VirtualPointer {
public:
    // The pointer on the compositor whose socket is `socket` (a path, or a name in its runtime folder), on the
    // first seat; none when the compositor does not answer or offers no virtual pointers.
    static std::unique_ptr<VirtualPointer> connect(const QString& socket);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    // Moves to `at` of a layout of `layout`'s size whose corner is 0,0.
    void moveTo(const QPoint& at, const QSize& layout);
    // A press and a release of the left button where the pointer is.
    void click();

private:
    VirtualPointer() = default;

    wl_display* m_display = nullptr;
    wl_proxy* m_seat = nullptr;
    wl_proxy* m_manager = nullptr;
    wl_proxy* m_pointer = nullptr;
    quint32 m_time = 0;
};

// A keyboard of the test's own on a wlroots compositor, made through its virtual keyboard protocol with a US
// layout: the compositor takes it for the seat's keyboard, so its keys reach the window the compositor gave the
// keyboard, as a person's typing does. A headless compositor has no keyboard of its own, and without one Wayland
// programs hear of no window having the keyboard at all.
class VirtualKeyboard {
public:
    // The keyboard on the compositor whose socket is `socket`, on the first seat; none when the compositor does not
    // answer or offers no virtual keyboards.
    static std::unique_ptr<VirtualKeyboard> connect(const QString& socket);
    ~VirtualKeyboard();
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

    // A press and a release of the key `name` (as xdotool names it: "Escape", "Return", "Up", "Down", "Tab"); false
    // for a key it does not know.
    bool type(const char* name);

private:
    VirtualKeyboard() = default;

    wl_display* m_display = nullptr;
    wl_proxy* m_seat = nullptr;
    wl_proxy* m_manager = nullptr;
    wl_proxy* m_keyboard = nullptr;
    quint32 m_time = 0;
};

} // namespace ombrix::test
