#pragma once

#include "platform/XSettings.h"

#include <QByteArray>
#include <QObject>

#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

namespace ombrix {

// Follows what the XSETTINGS manager of an X display serves, on a connection of its own, on the event loop: what it
// serves when watching starts, what a manager serves on taking the selection (the MANAGER message on the root
// window), and each change it makes to its settings (a PropertyNotify on its window). A manager that stops serves
// nothing new: what it served last stands, as it does for GTK programs.
class XSettingsWatch : public QObject {
    Q_OBJECT
public:
    // Watching `display` (such as ":0"); none when no X server answers there.
    static std::unique_ptr<XSettingsWatch> open(const QByteArray& display, QObject* parent = nullptr);
    // Keeps GTK's window scale (`XSettings::gtkWindowScale`) up to date from the start, where the application runs
    // on X11 (XWayland included); does nothing elsewhere, or when it already does.
    static void followGtkWindowScale();
    ~XSettingsWatch() override;

signals:
    // The settings a manager serves, each time it serves them.
    void served(const XSettings& settings);

private:
    explicit XSettingsWatch(xcb_connection_t* connection, QObject* parent);
    // Finds the manager now, watches its window and reads what it serves.
    void lookForManager();
    void readServed();
    void handle();

    xcb_connection_t* m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_events;
    quint32 m_root = 0;
    quint32 m_selection = 0;
    quint32 m_property = 0;
    quint32 m_manager = 0; // its window; 0 while none serves
    quint32 m_managerMessage = 0;
};

} // namespace ombrix
