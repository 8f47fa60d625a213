#pragma once

#include "platform/StatusNotifierWire.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace ombrix {

class ExportedMenu;

// The application's item on the session bus (org.kde.StatusNotifierItem), for panels whose tray shows items on the
// bus (KDE Plasma, GNOME's AppIndicator extension, XFCE's status tray, waybar). It carries the icon, the tooltip and
// the exported menu, and tells the application of each click the host hands over with the point the host gives,
// which is where the click was even when the panel is not ours to see (a Wayland panel under XWayland).
class StatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ id)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ none)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconName READ none)
    Q_PROPERTY(QList<ombrix::StatusNotifierPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ none)
    Q_PROPERTY(QList<ombrix::StatusNotifierPixmap> OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ none)
    Q_PROPERTY(QList<ombrix::StatusNotifierPixmap> AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ none)
    Q_PROPERTY(ombrix::StatusNotifierToolTip ToolTip READ toolTip)
public:
    static constexpr const char* kInterface = "org.kde.StatusNotifierItem";
    static constexpr const char* kPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";
    // Hosts hear that the icon or the tooltip changed at most this often: an engine may change the glyph hundreds of
    // times a second, and each time they hear of it, hosts read the property again and redraw.
    static constexpr std::chrono::milliseconds kTellEvery{250};

    // A click the host hands over, at the point it gives, in Qt's screen coordinates; none when it gives no screen
    // position (see `StatusHostPoint`).
    using Click = std::function<void(std::optional<QPoint> at)>;

    StatusNotifierItem(QDBusConnection connection, QString id, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Puts the item's object (and its menu) on the bus; answers whether the path could be had.
    bool show();
    // Registers the item with the watcher that `watcher` names (a connection's unique name), unless it is the one
    // it registered with last: a watcher that restarts has forgotten its items. When the watcher does not take it
    // (an error, or no answer in time), `refused` runs, and the item registers with that watcher when asked again.
    void registerWith(const QString& watcher, std::function<void()> refused = {});
    bool shown() const { return m_shown; }

    // The icon and the tooltip hosts show; hosts hear of a change once the item is quiet (see kTellEvery), and read
    // the latest. The icon comes at the panel's size and at twice it, which `drawTwice` draws once a host reads the
    // icon (a glyph may change hundreds of times between two readings): a host picks the size that fits its panel.
    void setIcon(const QImage& icon, std::function<QImage()> drawTwice = {});
    void setToolTip(const QString& text);
    // The menu a host shows for the item; the item does not own it. Null: the item has no menu.
    void setMenu(ExportedMenu* menu);
    void setClicked(Click clicked) { m_clicked = std::move(clicked); }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    const QString& id() const { return m_id; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString none() const { return {}; }
    QDBusObjectPath menu() const;
    bool itemIsMenu() const { return false; }
    // The icon as it travels, made when a host first reads it after a change.
    StatusNotifierPixmaps iconPixmap() const;
    StatusNotifierPixmaps noPixmaps() const { return {}; }
    StatusNotifierToolTip toolTip() const { return {QString(), {}, m_toolTip, QString()}; }

public slots:
    void Activate(int x, int y, const QDBusMessage& message);
    void SecondaryActivate(int x, int y, const QDBusMessage& message);
    void ContextMenu(int x, int y, const QDBusMessage& message);
    void Scroll(int delta, const QString& orientation);
    void ProvideXdgActivationToken(const QString& token);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewMenu();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    void click(int x, int y, const QDBusMessage& message);
    void clicked(const QPoint& given, const QString& hostProgram);
    void serveMenu();
    // Hosts are to hear that something they show changed: at once after a quiet spell, else once kTellEvery has
    // passed since they last heard, of everything that changed meanwhile.
    void changed();
    void tell();

    QDBusConnection m_connection;
    QString m_id;
    bool m_shown = false;
    QString m_registeredWith;
    // The watcher that last did not take the item.
    QString m_refusedBy;
    QImage m_icon;
    std::function<QImage()> m_drawTwice;
    mutable std::optional<StatusNotifierPixmaps> m_iconPixmaps;
    QString m_toolTip;
    // What changed since hosts last heard.
    bool m_iconChanged = false;
    bool m_toolTipChanged = false;
    QTimer m_tell;
    QElapsedTimer m_told;
    QPointer<ExportedMenu> m_menu;
    Click m_clicked;
    // The program behind each host's connection that clicked, by the connection's unique name.
    QHash<QString, QString> m_hostPrograms;
};

} // namespace ombrix
