#include "platform/ui/StatusItem.h"

#include "platform/DesktopAppearance.h"
#include "platform/ExportedMenu.h"
#include "platform/StatusAnchor.h"
#include "platform/StatusNotifierItem.h"
#include "platform/StatusNotifierWatch.h"
#include "platform/SwayWorkAreas.h"
#include "platform/SystemLog.h"
#include "platform/WindowingSystem.h"
#include "platform/X11Clients.h"
#include "platform/XSettingsWatch.h"
#include "platform/ui/PanelMenu.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

namespace ombrix {

namespace {

// How often a held pointer button is looked at while the menu waits for it; a person does not see the wait.
constexpr std::chrono::milliseconds kHeldEvery{25};

} // namespace

StatusItem::StatusItem(const DesktopAppearance* appearance, QObject* parent)
    : StatusItem(appearance, parent, Desktop{}) {}

StatusItem::StatusItem(const DesktopAppearance* appearance, QObject* parent, Desktop desktop)
    : QObject(parent), m_appearance(appearance), m_bus(std::move(desktop.bus)), m_pace(desktop.pace),
      m_time(std::move(desktop.time)), m_workAreas(desktop.workAreas ? desktop.workAreas : &SwayWorkAreas::shared()) {
    m_held.setInterval(kHeldEvery);
    connect(&m_held, &QTimer::timeout, this, &StatusItem::popUpOnceReleased);
    if (m_appearance) {
        connect(m_appearance, &DesktopAppearance::changed, this, [this] {
            redraw();
            emit schemeChanged();
        });
    }
}

StatusItem::StatusItem(Detached, QObject* parent) : QObject(parent), m_bus(QString()), m_detached(true) {}

StatusItem::~StatusItem() = default;

void StatusItem::install() {
    m_installed = true;
    if (m_watch || m_detached)
        return;
    // The StatusNotifier item's Id and Title, which hosts list in their settings, and the XEmbed icon's name. Nothing
    // stored follows that name: settings and state live under the bundle identifier.
    QCoreApplication::setApplicationName(kName);
    // Where sway's bars are, before anything opens beside one.
    m_workAreas->refresh();
    // XFCE's panel counts a click in GTK's pixels from the first click on, at the scale its settings manager served,
    // even once that manager has stopped.
    XSettingsWatch::followGtkWindowScale();
    m_watch = std::make_unique<StatusNotifierWatch>(m_bus, m_pace, m_time);
    connect(m_watch.get(), &StatusNotifierWatch::hostFound, this, &StatusItem::onBus);
    connect(m_watch.get(), &StatusNotifierWatch::noHost, this, &StatusItem::inTray);
    m_watch->start();
}

void StatusItem::remove() {
    m_installed = false;
    m_held.stop();
    m_watch.reset();
    m_notifier.reset();
    m_tray.reset();
}

void StatusItem::onBus(const QString& watcher) {
    if (!m_installed)
        return;
    // A bar that came after the program (waybar, whose tray brings the watcher) may reserve a strip sway did not
    // have at start: read again before the popover opens beside it, which a launch may ask for before any click.
    m_workAreas->refresh();
    if (!m_notifier) {
        // From the XEmbed tray, when the panel's watcher came after the item.
        m_tray.reset();
        m_notifier = std::make_unique<StatusNotifierItem>(m_bus, kName);
        m_notifier->setClicked([this](std::optional<QPoint> at) { hostActivated(at); });
        redraw();
        if (!m_notifier->show()) {
            SystemLog::write(QStringLiteral("ombrix: the tray item could not be put on the bus"));
            m_notifier.reset();
            inTray();
            return;
        }
        // The menu is there before the host hears of the item and reads it.
        offerMenu();
    }
    m_notifier->registerWith(watcher, [this] {
        if (m_watch)
            m_watch->askAgain();
    });
}

void StatusItem::inTray() {
    if (!m_installed || m_tray || m_notifier)
        return;
    m_tray = std::make_unique<QSystemTrayIcon>();
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason) { activate(); });
    redraw();
    m_tray->show();
}

void StatusItem::setExportedMenu(ExportedMenu* menu) {
    m_exported = menu;
    offerMenu();
}

void StatusItem::offerMenu() {
    if (!m_notifier)
        return;
    m_notifier->setMenu(m_exported);
    if (exportsMenu())
        emit menuExported();
}

bool StatusItem::exportsMenu() const { return m_notifier && m_notifier->shown() && m_exported && m_exported->served(); }

void StatusItem::setGlyph(const StatusGlyph& glyph) {
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    redraw();
}

std::optional<QRectF> StatusItem::frame(const ScreenAreas& screens) const {
    const std::optional<StatusAnchor::Place> placed = place(screens);
    return placed ? std::optional<QRectF>(placed->rect) : std::nullopt;
}

std::optional<StatusAnchor::Place> StatusItem::place(const ScreenAreas& screens) const {
    if (!m_installed)
        return std::nullopt;
    if (m_tray)
        StatusAnchor::shared().setTrayGeometry(m_tray->geometry());
    return StatusAnchor::shared().place(screens);
}

ColorScheme StatusItem::scheme() const { return m_appearance ? m_appearance->scheme() : ColorScheme::light; }

double StatusItem::iconScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? std::max(1.0, screen->devicePixelRatio()) : 1.0;
}

QImage StatusItem::icon(double times) const { return m_icons.icon(m_glyph, scheme(), iconScale() * times); }

void StatusItem::redraw() {
    // The tray has one text for the pointer and for assistive technologies: the tooltip, which the label repeats.
    if (m_tray) {
        m_tray->setIcon(QIcon(QPixmap::fromImage(icon())));
        m_tray->setToolTip(m_glyph.tooltip);
    }
    if (m_notifier) {
        // A panel that GTK scales (XFCE's "Window Scaling") shows its icons at twice their size: drawn so, not
        // blown up.
        m_notifier->setIcon(icon(), [this, glyph = m_glyph, scheme = scheme(), scale = iconScale()] {
            return m_icons.icon(glyph, scheme, 2 * scale);
        });
        m_notifier->setToolTip(m_glyph.tooltip);
    }
}

void StatusItem::activate(std::optional<QPoint> at) {
    // The tray host may say where the icon is; otherwise the point of this click stands for it: the one the host
    // gave, or else the pointer's.
    StatusAnchor::shared().setTrayGeometry(m_tray ? m_tray->geometry() : QRect());
    StatusAnchor::shared().noteClick(at ? QPointF(*at) : QPointF(QCursor::pos()));
    respond();
}

void StatusItem::hostActivated(std::optional<QPoint> at) {
    // A bar may have come or gone since sway last said where its bars are: asked again, for this opening when the
    // answer comes while it shows, and for the next.
    m_workAreas->refresh();
    if (at || WindowingSystem::pointerFollowsPanel()) {
        activate(at);
        return;
    }
    // The click landed on a panel the X server does not see, and the host did not say where: the X pointer is
    // where it last was over a window of ours, nowhere near the icon. The last click's point stands, else the
    // corner on the panel's side.
    StatusAnchor::shared().setTrayGeometry(QRect());
    respond();
}

void StatusItem::respond() {
    emit activated();
    if (m_activation) {
        m_activation();
        return;
    }
    PanelMenu* menu = m_menu ? m_menu() : nullptr;
    if (!menu)
        return;
    // A second click while the menu shows closes it.
    if (menu->isVisible()) {
        m_held.stop();
        menu->close();
        return;
    }
    // A click whose press just closed the menu.
    if (!m_guard.mayOpen())
        return;
    // A second activation while the menu waits for a button: the second click of the same person, which closes.
    if (m_held.isActive()) {
        m_held.stop();
        return;
    }
    popUp(menu);
}

void StatusItem::popUp(PanelMenu* menu) {
    // A host that activates the item on the press of a click (GNOME Shell's AppIndicator button) still holds the
    // pointer: a menu that took the pointer now would take that click's release from the host, whose button would
    // then stay pressed and deaf to further clicks. The menu opens once the button is up.
    const std::optional<X11Clients> x11 = X11Clients::application();
    if (x11 && x11->pointerButtonHeld()) {
        m_heldUntil = QDeadlineTimer(kHeldAtMost);
        m_held.start();
        return;
    }
    showMenu(menu);
}

void StatusItem::popUpOnceReleased() {
    const std::optional<X11Clients> x11 = X11Clients::application();
    // A button held past any click is no click's: the menu opens anyway.
    if (x11 && x11->pointerButtonHeld() && !m_heldUntil.hasExpired())
        return;
    m_held.stop();
    PanelMenu* menu = m_menu ? m_menu() : nullptr;
    if (menu && !menu->isVisible())
        showMenu(menu);
}

void StatusItem::showMenu(PanelMenu* menu) {
    if (m_watched != menu) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = menu;
        menu->installEventFilter(this);
    }
    // Read once for the whole opening: the menu is sized and placed several times as it opens.
    const ScreenAreas screens = ScreenAreas::read();
    m_menuAnchor = StatusAnchor::shared().rect(screens);
    menu->popupBeside(m_menuAnchor, screens);
}

bool StatusItem::eventFilter(QObject* watched, QEvent* event) {
    // A press outside the open menu closes it (its pointer grab takes every press); one on the icon is the first
    // half of a click whose activation may follow.
    if (watched == m_watched.data() && event->type() == QEvent::MouseButtonPress && m_watched->isVisible()) {
        const auto* press = static_cast<const QMouseEvent*>(event);
        if (!m_watched->rect().contains(press->position().toPoint()))
            m_guard.closedByPress(press->globalPosition(), m_menuAnchor);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ombrix
