#include "platform/StatusNotifierItem.h"

#include "platform/ExportedMenu.h"
#include "platform/ScreenPixels.h"
#include "platform/StatusHostPoint.h"
#include "platform/StatusNotifierWatch.h"
#include "platform/SystemLog.h"
#include "platform/XSettings.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>
#include <utility>

namespace ombrix {

namespace {

// Hosts are few and live long; the names of connections gone are dropped past this many.
constexpr qsizetype kHostProgramsAtMost = 16;

} // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection connection, QString id, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)), m_id(std::move(id)) {
    m_tell.setSingleShot(true);
    connect(&m_tell, &QTimer::timeout, this, &StatusNotifierItem::tell);
}

StatusNotifierItem::~StatusNotifierItem() {
    if (m_menu && m_menu->served())
        m_menu->withdraw();
    if (m_shown)
        m_connection.unregisterObject(QString::fromLatin1(kPath));
}

bool StatusNotifierItem::show() {
    if (m_shown)
        return true;
    registerStatusNotifierWire();
    m_shown = m_connection.registerObject(QString::fromLatin1(kPath), this,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                              QDBusConnection::ExportAllProperties);
    if (m_shown)
        serveMenu();
    return m_shown;
}

void StatusNotifierItem::registerWith(const QString& watcher, std::function<void()> refused) {
    if (!m_shown || watcher == m_registeredWith)
        return;
    m_registeredWith = watcher;
    // The item is known by this connection's name: its object has the path the hosts look for.
    QDBusMessage call = QDBusMessage::createMethodCall(watcher, QString::fromLatin1(StatusNotifierWatch::kWatcherPath),
                                                       QString::fromLatin1(StatusNotifierWatch::kWatcher),
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call.setArguments({m_connection.baseService()});
    auto* pending = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, watcher, refused = std::move(refused)] {
        pending->deleteLater();
        const QDBusPendingReply<> reply = *pending;
        if (!reply.isError())
            return;
        // Said once for each watcher: one that keeps refusing is asked again and again.
        if (std::exchange(m_refusedBy, watcher) != watcher)
            SystemLog::write(QStringLiteral("ombrix: the tray's watcher did not take the item: ") +
                             reply.error().message());
        if (m_registeredWith == watcher)
            m_registeredWith.clear();
        if (refused)
            refused();
    });
}

void StatusNotifierItem::setIcon(const QImage& icon, std::function<QImage()> drawTwice) {
    // An icon drawn before is given again as the same image, which compares at once.
    if (icon == m_icon)
        return;
    m_icon = icon;
    m_drawTwice = std::move(drawTwice);
    m_iconPixmaps.reset();
    m_iconChanged = true;
    changed();
}

StatusNotifierPixmaps StatusNotifierItem::iconPixmap() const {
    if (!m_iconPixmaps) {
        m_iconPixmaps.emplace();
        for (const QImage& size : {m_icon, m_drawTwice ? m_drawTwice() : QImage()}) {
            if (!size.isNull())
                m_iconPixmaps->append(StatusNotifierPixmap::of(size));
        }
    }
    return *m_iconPixmaps;
}

void StatusNotifierItem::setToolTip(const QString& text) {
    if (text == m_toolTip)
        return;
    m_toolTip = text;
    m_toolTipChanged = true;
    changed();
}

void StatusNotifierItem::changed() {
    if (m_tell.isActive())
        return;
    const std::chrono::milliseconds since(m_told.isValid() ? m_told.elapsed() : kTellEvery.count());
    m_tell.start(std::max(std::chrono::milliseconds(0), kTellEvery - since));
}

void StatusNotifierItem::tell() {
    m_told.start();
    if (std::exchange(m_iconChanged, false))
        emit NewIcon();
    if (std::exchange(m_toolTipChanged, false))
        emit NewToolTip();
}

void StatusNotifierItem::setMenu(ExportedMenu* menu) {
    if (menu == m_menu)
        return;
    if (m_menu && m_menu->served())
        m_menu->withdraw();
    m_menu = menu;
    serveMenu();
    emit NewMenu();
}

void StatusNotifierItem::serveMenu() {
    if (!m_shown || !m_menu)
        return;
    if (!m_menu->serve(m_connection, QString::fromLatin1(kMenuPath)))
        SystemLog::write(QStringLiteral("ombrix: the item's menu could not be put on the bus"));
}

QDBusObjectPath StatusNotifierItem::menu() const {
    // The path hosts take for "no menu".
    return QDBusObjectPath(m_menu && m_menu->served() ? m_menu->path() : QStringLiteral("/NO_DBUSMENU"));
}

void StatusNotifierItem::click(int x, int y, const QDBusMessage& message) {
    if (!m_clicked)
        return;
    const QPoint given(x, y);
    const QString host = message.service();
    if (const auto known = m_hostPrograms.constFind(host); known != m_hostPrograms.cend()) {
        clicked(given, *known);
        return;
    }
    // What the point means depends on the host's program, asked of the bus by the caller's connection. The host
    // waits for the answer to its call meanwhile, so its connection is still there to be asked about.
    message.setDelayedReply(true);
    StatusHostPoint::askProgram(m_connection, host, this, [this, message, host, given](const QString& program) {
        if (m_hostPrograms.size() >= kHostProgramsAtMost)
            m_hostPrograms.clear();
        m_hostPrograms.insert(host, program);
        m_connection.send(message.createReply());
        clicked(given, program);
    });
}

void StatusNotifierItem::clicked(const QPoint& given, const QString& hostProgram) {
    if (!m_clicked)
        return;
    const std::optional<QPoint> onScreen = StatusHostPoint::onScreen(given, hostProgram);
    if (!onScreen) {
        m_clicked(std::nullopt);
        return;
    }
    // Hosts give the X server's pixels, or GTK's scaled ones (XFCE's panel), never Qt's on a scaled screen.
    const QPointF pixel = StatusHostPoint::inServerPixels(*onScreen, hostProgram, &XSettings::gtkWindowScale);
    m_clicked(ScreenPixels::fromServer(pixel).toPoint());
}

void StatusNotifierItem::Activate(int x, int y, const QDBusMessage& message) { click(x, y, message); }
void StatusNotifierItem::SecondaryActivate(int x, int y, const QDBusMessage& message) { click(x, y, message); }
void StatusNotifierItem::ContextMenu(int x, int y, const QDBusMessage& message) { click(x, y, message); }

// The wheel over the icon does nothing here, as it did nothing in the tray.
void StatusNotifierItem::Scroll(int, const QString&) {}

// The token lets a Wayland compositor raise a window the click opens; the program's windows are X11 windows, or
// dialogs the compositor floats by itself.
void StatusNotifierItem::ProvideXdgActivationToken(const QString&) {}

} // namespace ombrix
