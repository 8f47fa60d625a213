/*
 * Plays the desktop's XSETTINGS manager over a connection of its own. serve connects, builds the
 * object and has take create a hidden window, write the settings, claim the selection and announce
 * it; if any of these steps fails, serve gives null. change rewrites the settings property under
 * the next serial and waits until the server has it. The object owns the connection, and its
 * destructor closes it.
 */
#include "desktop/PlayedXSettings.h"

#include "platform/XcbAtom.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace ombrix::test {

// When take fails, the returned unique_ptr is dropped and the destructor disconnects.
std::unique_ptr<PlayedXSettings> PlayedXSettings::serve(const QString& display,
                                                        const QList<XSettingsBytes::Setting>& settings) {
    xcb_connection_t* connection = xcb_connect(display.toUtf8().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    std::unique_ptr<PlayedXSettings> manager(new PlayedXSettings(connection));
    if (!manager->take(settings))
        return nullptr;
    return manager;
}

PlayedXSettings::PlayedXSettings(xcb_connection_t* connection) : m_connection(connection) {}

PlayedXSettings::~PlayedXSettings() {
    // Its window goes with its connection, and the selection with its window.
    xcb_disconnect(m_connection);
}

// The settings are written before the selection is claimed, so the property is already filled by
// the time any program finds this window as the owner.
bool PlayedXSettings::take(const QList<XSettingsBytes::Setting>& settings) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const xcb_atom_t selection = xcbAtom(m_connection, "_XSETTINGS_S0");
    const xcb_atom_t manager = xcbAtom(m_connection, "MANAGER");
    m_property = xcbAtom(m_connection, "_XSETTINGS_SETTINGS");
    // If any atom comes back as None, take fails before a window is created.
    if (selection == XCB_ATOM_NONE || manager == XCB_ATOM_NONE || m_property == XCB_ATOM_NONE)
        return false;
    // Never shown, as xfsettingsd's is not.
    m_window = xcb_generate_id(m_connection);
    const quint32 overrideRedirect = 1;
    // An input-only 1x1 window at −1,−1 with override-redirect, which is never mapped.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    change(settings);
    // SetSelectionOwner has no reply, so the owner is read back to learn whether this window won
    // the selection.
    xcb_set_selection_owner(m_connection, m_window, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
    const bool owned = owner && owner->owner == m_window;
    std::free(owner);
    if (!owned)
        return false;
    // The MANAGER message carries a timestamp, the selection atom and the owner window in its
    // first three words. It is sent to the root with the structure-notify mask, so programs
    // listening on the root receive it.
    xcb_client_message_event_t announce;
    std::memset(&announce, 0, sizeof announce);
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = screen->root;
    announce.type = manager;
    announce.data.data32[0] = XCB_CURRENT_TIME;
    announce.data.data32[1] = selection;
    announce.data.data32[2] = m_window;
    xcb_send_event(m_connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&announce));
    // Flushed because no reply is awaited afterwards that would push the request out.
    xcb_flush(m_connection);
    return true;
}

void PlayedXSettings::change(const QList<XSettingsBytes::Setting>& settings) {
    // The serial rises before each write: take's first write carries 1, and each later change
    // carries 2, 3 and so on.
    const QByteArray bytes = XSettingsBytes::of(settings, ++m_serial);
    // The property's type is the settings atom itself, in 8-bit format.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_property, m_property, 8,
                        quint32(bytes.size()), bytes.constData());
    // Done once the server has it: a program that reads the settings next reads these.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

} // namespace ombrix::test
