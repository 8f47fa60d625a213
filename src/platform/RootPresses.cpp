#include "platform/RootPresses.h"

#include "platform/WindowingSystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace ombrix {

namespace {

// Buttons 4 to 7 are the wheel's notches, up, down, left and right.
constexpr quint32 kFirstWheelButton = 4;
constexpr quint32 kLastWheelButton = 7;

} // namespace

RootPresses::RootPresses(Source source, QObject* parent) : QObject(parent), m_played(source == Source::played) {
    if (m_played)
        return;
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(m_connection, &xcb_input_id);
    // Qt has asked for the extension's version 2.2 or later on this connection: raw presses come during another
    // client's grab too.
    if (screens.rem > 0 && input && input->present) {
        m_root = screens.data->root;
        m_opcode = input->major_opcode;
    }
}

RootPresses::~RootPresses() { stop(); }

void RootPresses::listen() {
    if (m_listening || (!m_opcode && !m_played))
        return;
    m_listening = true;
    if (m_played)
        return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    select(true);
}

void RootPresses::stop() {
    if (!m_listening)
        return;
    m_listening = false;
    // The connection goes with the application.
    if (QCoreApplication* application = m_played ? nullptr : QCoreApplication::instance()) {
        select(false);
        application->removeNativeEventFilter(this);
    }
}

bool RootPresses::hearsEveryPress() const { return m_played || (m_opcode && WindowingSystem::pointerFollowsPanel()); }

void RootPresses::select(bool presses) {
    // For the master devices alone: Qt keeps a selection of its own on the root window for all devices, which one
    // for the same devices would replace. A master device reports each press once, whichever device gave it.
    struct {
        xcb_input_event_mask_t head;
        quint32 mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                presses ? quint32(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS)
                        : 0u};
    xcb_input_xi_select_events(m_connection, m_root, 1, &selection.head);
    xcb_flush(m_connection);
}

bool RootPresses::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_GE_GENERIC)
        return false;
    const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
    if (generic->extension != m_opcode)
        return false;
    if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
        const auto* press = static_cast<const xcb_input_raw_button_press_event_t*>(message);
        if (press->detail < kFirstWheelButton || press->detail > kLastWheelButton)
            emit buttonPressed();
    } else if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS) {
        emit keyPressed();
    }
    // Qt makes nothing of raw events.
    return false;
}

} // namespace ombrix
