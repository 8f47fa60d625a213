#include "platform/XSettingsWatch.h"

#include "platform/XcbAtom.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>

namespace ombrix {

namespace {

void selectEvents(xcb_connection_t* connection, quint32 window, quint32 events) {
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &events);
}

} // namespace

std::unique_ptr<XSettingsWatch> XSettingsWatch::open(const QByteArray& display, QObject* parent) {
    xcb_connection_t* connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<XSettingsWatch>(new XSettingsWatch(connection, parent));
}

void XSettingsWatch::followGtkWindowScale() {
    // The application's display: the one Qt connected to, which DISPLAY names.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    static QPointer<XSettingsWatch> watch;
    if (watch)
        return;
    std::unique_ptr<XSettingsWatch> opened = open(qgetenv("DISPLAY"), QCoreApplication::instance());
    if (!opened)
        return;
    watch = opened.release();
    connect(watch, &XSettingsWatch::served, watch, &XSettings::keepServed);
    // What the manager serves now: the one to keep should it stop before the first click.
    watch->lookForManager();
    watch->handle();
}

XSettingsWatch::XSettingsWatch(xcb_connection_t* connection, QObject* parent)
    : QObject(parent), m_connection(connection) {
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    if (screens.rem > 0)
        m_root = screens.data->root;
    // GTK programs read the settings of their own screen; a desktop of one X screen (every current one) has screen 0.
    m_selection = xcbAtom(m_connection, "_XSETTINGS_S0");
    m_property = xcbAtom(m_connection, "_XSETTINGS_SETTINGS");
    m_managerMessage = xcbAtom(m_connection, "MANAGER");
    // A manager that takes the selection says so to every program, on the root window.
    if (m_root)
        selectEvents(m_connection, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_flush(m_connection);
    m_events = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_events.get(), &QSocketNotifier::activated, this, &XSettingsWatch::handle);
}

XSettingsWatch::~XSettingsWatch() {
    m_events.reset();
    xcb_disconnect(m_connection);
}

void XSettingsWatch::lookForManager() {
    if (m_selection == XCB_ATOM_NONE)
        return;
    m_manager = XSettings::managerOf(m_connection, 0);
    // Watched before it is read, so that no change falls between the two. A manager gone meanwhile leaves an error
    // here and nothing to read; the next one announces itself.
    if (m_manager)
        selectEvents(m_connection, m_manager, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    readServed();
}

void XSettingsWatch::readServed() {
    if (const std::optional<XSettings> settings = XSettings::servedBy(m_connection, m_manager))
        emit served(*settings);
}

void XSettingsWatch::handle() {
    // Reading brings in with its replies the events that came before them, which the socket no longer announces:
    // they are taken before the loop returns.
    for (;;) {
        if (xcb_connection_has_error(m_connection)) {
            // The display is gone: its socket would wake the loop for nothing, on and on.
            m_events->setEnabled(false);
            return;
        }
        bool lookAgain = false;
        bool readAgain = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            switch (event->response_type & ~0x80) {
            case XCB_CLIENT_MESSAGE: {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == m_managerMessage && message->format == 32 &&
                    message->data.data32[1] == m_selection)
                    lookAgain = true;
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (m_manager && changed->window == m_manager && changed->atom == m_property)
                    readAgain = true;
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                // The manager stopped: what it served last stands.
                const auto* gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
                if (m_manager && gone->window == m_manager)
                    m_manager = 0;
                break;
            }
            default:
                // Among others the error of watching a manager that was gone already.
                break;
            }
            std::free(event);
        }
        if (lookAgain)
            lookForManager();
        else if (readAgain && m_manager)
            readServed();
        else
            return;
    }
}

} // namespace ombrix
