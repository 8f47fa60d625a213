#pragma once

#include "platform/ColorScheme.h"
#include "platform/StatusAnchor.h"
#include "platform/StatusGlyph.h"
#include "platform/StatusIcons.h"
#include "platform/StatusNotifierWatch.h"
#include "platform/StatusReopenGuard.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QSystemTrayIcon;
class QWidget;

namespace ombrix {

class DesktopAppearance;
class ExportedMenu;
class PanelMenu;
class ScreenAreas;
class StatusNotifierItem;
class SwayWorkAreas;

// The application's item in the desktop's tray. It shows a `StatusGlyph`, and any activation it is told of (click,
// middle click, the host's context request) pops up the menu that the provider gives, beside the item; an activation
// while that menu shows closes it, and so does the press of a click on the icon, whose activation then opens nothing.
// Each activation also tells `StatusAnchor::shared()` where the item is.
//
// Where a panel shows items on the bus (a StatusNotifier watcher with a host), the item is a `StatusNotifierItem`
// of its own, which hears where each click was and carries the exported menu: hosts that show only an item's menu
// on a click (GNOME's AppIndicator extension, XFCE's status tray) show that one. It follows the watcher as the panel
// restarts, and moves there from the XEmbed tray when a watcher with a host comes later. Without one it is Qt's tray
// icon in an XEmbed tray, which hands every click to the item: nothing is exported there.
class StatusItem : public QObject {
    Q_OBJECT
public:
    // The item's name as the desktop lists it (the StatusNotifier item's Id and Title).
    static inline const QString kName = QStringLiteral("Ombrix");
    // The longest the menu waits for a held pointer button to come up before it takes the pointer (see popUp).
    static constexpr std::chrono::milliseconds kHeldAtMost{2000};

    // Answers the menu to pop up now; the item does not own it. Null: nothing pops up.
    using MenuProvider = std::function<PanelMenu*()>;

    // What the item meets of the desktop, which tests play: the bus where the panel's watcher is looked for, the
    // pace of the questions to it, what sway says of its bars (none: the process's `SwayWorkAreas`), and the time
    // the questions are paced by.
    struct Desktop {
        QDBusConnection bus = QDBusConnection::sessionBus();
        StatusNotifierWatch::Pace pace{};
        SwayWorkAreas* workAreas = nullptr;
        StatusNotifierWatch::Time time{};
    };

    explicit StatusItem(const DesktopAppearance* appearance, QObject* parent = nullptr);
    StatusItem(const DesktopAppearance* appearance, QObject* parent, Desktop desktop);
    ~StatusItem() override;

    // Puts the item in the tray (when there is one: without a tray host the item is kept but shows nowhere).
    void install();
    // Takes the item out of the tray for good.
    void remove();
    void setGlyph(const StatusGlyph& glyph);
    const StatusGlyph& glyph() const { return m_glyph; }
    void setMenuProvider(MenuProvider provider) { m_menu = std::move(provider); }
    // Where no menu of ours can stand beside the item (Wayland), every activation runs `action` instead of popping
    // up the menu. A host that shows the item's exported menu on a right click never hands that click to us.
    void setActivation(std::function<void()> action) { m_activation = std::move(action); }
    // The menu to export to hosts that show only an exported menu; the item does not own it.
    void setExportedMenu(ExportedMenu* menu);
    // Whether hosts read the exported menu: the item is on the bus and has one.
    bool exportsMenu() const;
    // Where the item is on screen, as the anchor rule reads it on `screens`, the placement's; absent while the item
    // is not installed.
    std::optional<QRectF> frame(const ScreenAreas& screens) const;
    // The same, with the screen the item is only guessed on before the host said where it is.
    std::optional<StatusAnchor::Place> place(const ScreenAreas& screens) const;
    // What an activation does: tells the anchor where the item is and pops up the menu, or closes it when it shows.
    // `at` is where the host says the click was; without it the pointer's position stands for it.
    void activate(std::optional<QPoint> at = std::nullopt);
    bool installed() const { return m_installed; }

    // The icon as drawn for the current appearance, at the screen's scale, or `times` that.
    QImage icon(double times = 1) const;
    // The desktop's colour scheme the icon is drawn for (light without an appearance).
    ColorScheme scheme() const;

    // An item that never makes a tray icon: for tests, which look at what it would show.
    struct Detached {};
    explicit StatusItem(Detached, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void activated();
    // The item went on the bus with its exported menu: hosts may read the menu from now on.
    void menuExported();
    // The desktop's appearance changed: a glyph with colours of its own is made again for the new scheme.
    void schemeChanged();

private:
    // Pixels per point of the screen the icon shows on.
    static double iconScale();
    void onBus(const QString& watcher);
    // An activation the StatusNotifier host hands over, at the screen position it gave, if any.
    void hostActivated(std::optional<QPoint> at);
    // What any activation does once the anchor is noted.
    void respond();
    void inTray();
    void redraw();
    void offerMenu();
    void popUp(PanelMenu* menu);
    void popUpOnceReleased();
    void showMenu(PanelMenu* menu);

    QPointer<const DesktopAppearance> m_appearance;
    QDBusConnection m_bus;
    StatusNotifierWatch::Pace m_pace;
    StatusNotifierWatch::Time m_time;
    SwayWorkAreas* m_workAreas = nullptr;
    std::unique_ptr<StatusNotifierWatch> m_watch;
    std::unique_ptr<StatusNotifierItem> m_notifier;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    StatusGlyph m_glyph;
    // What `icon` drew lately: an engine whose reading hesitates sends the same few glyphs in turn.
    mutable StatusIcons m_icons;
    MenuProvider m_menu;
    std::function<void()> m_activation;
    QPointer<ExportedMenu> m_exported;
    bool m_installed = false;
    bool m_detached = false;
    StatusReopenGuard m_guard;
    // The menu whose closing presses are watched (held as a widget: its filter still sees it while it is destroyed).
    QPointer<QWidget> m_watched;
    // Where the menu opened last: a press there is on the icon.
    QRectF m_menuAnchor;
    // While a pointer button the host took is still held: the menu waits for it to come up.
    QTimer m_held;
    QDeadlineTimer m_heldUntil;
};

} // namespace ombrix
