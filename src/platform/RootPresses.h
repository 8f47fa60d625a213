#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

struct xcb_connection_t;

namespace ombrix {

// Tells of every press of a pointer button or a key the user gives on the X11 display, whichever window it lands on
// and whoever holds a grab: XInput2's raw presses, which the server hands to every client that asks for them on the
// root window, took no part in the events' delivery and move no keyboard. Heard only while listening, on the
// application's own connection, so a press is heard before the events it gives the program's windows. Elsewhere
// (Wayland, no display) it hears nothing.
class RootPresses : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Where the presses come from: the X display, or a test that plays a desktop without one, where every press the
    // user gives lands in the program's windows (so none goes unheard) and none comes from here.
    enum class Source { display, played };

    explicit RootPresses(Source source = Source::display, QObject* parent = nullptr);
    ~RootPresses() override;
    RootPresses(const RootPresses&) = delete;
    RootPresses& operator=(const RootPresses&) = delete;

    void listen();
    void stop();
    bool listening() const { return m_listening; }
    // Whether every press the user gives reaches the X server, and so this object while it listens: not where the
    // program runs on XWayland, whose server never sees a press on a Wayland window.
    bool hearsEveryPress() const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // A click of a pointer button (the wheel's notches are not clicks).
    void buttonPressed();
    void keyPressed();

private:
    void select(bool presses);

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    quint8 m_opcode = 0; // the input extension's, none without it
    bool m_listening = false;
    bool m_played = false;
};

} // namespace ombrix
