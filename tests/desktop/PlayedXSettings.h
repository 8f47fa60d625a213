#pragma once

#include "support/XSettingsBytes.h"

#include <QString>

#include <memory>

struct xcb_connection_t;

namespace ombrix::test {

// The desktop's XSETTINGS manager, played as XFCE's xfsettingsd serves it: a window of its own that owns the selection
// _XSETTINGS_S0, carries the settings in its property _XSETTINGS_SETTINGS and is announced to every program with a
// MANAGER message on the root window. Serving other settings changes the property, under a new serial.
class PlayedXSettings {
public:
    // None when no X server answers at `display` or the selection cannot be had.
    static std::unique_ptr<PlayedXSettings> serve(const QString& display,
                                                  const QList<XSettingsBytes::Setting>& settings);
    ~PlayedXSettings();
    PlayedXSettings(const PlayedXSettings&) = delete;
    PlayedXSettings& operator=(const PlayedXSettings&) = delete;

    void change(const QList<XSettingsBytes::Setting>& settings);

private:
    explicit PlayedXSettings(xcb_connection_t* connection);
    bool take(const QList<XSettingsBytes::Setting>& settings);

    xcb_connection_t* m_connection = nullptr;
    quint32 m_window = 0;
    quint32 m_property = 0;
    quint32 m_serial = 0;
};

} // namespace ombrix::test
