#include "platform/ui/StatusItem.h"

#include "platform/DesktopAppearance.h"
#include "platform/StatusAnchor.h"
#include "platform/ui/PanelMenu.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

namespace ombrix {

StatusItem::StatusItem(const DesktopAppearance* appearance, QObject* parent)
    : QObject(parent), m_appearance(appearance) {
    if (m_appearance) {
        connect(m_appearance, &DesktopAppearance::changed, this, [this] {
            redraw();
            emit schemeChanged();
        });
    }
}

StatusItem::StatusItem(Detached, QObject* parent) : QObject(parent), m_detached(true) {}

StatusItem::~StatusItem() = default;

void StatusItem::install() {
    m_installed = true;
    if (m_tray || m_detached)
        return;
    m_tray = std::make_unique<QSystemTrayIcon>();
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason) { activate(); });
    redraw();
    m_tray->show();
}

void StatusItem::remove() {
    m_installed = false;
    m_tray.reset();
}

void StatusItem::setGlyph(const StatusGlyph& glyph) {
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    redraw();
}

std::optional<QRectF> StatusItem::frame() const {
    if (!m_installed)
        return std::nullopt;
    if (m_tray)
        StatusAnchor::shared().setTrayGeometry(m_tray->geometry());
    return StatusAnchor::shared().rect();
}

ColorScheme StatusItem::scheme() const { return m_appearance ? m_appearance->scheme() : ColorScheme::light; }

QImage StatusItem::icon() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return m_icons.icon(m_glyph, scheme(), screen ? std::max(1.0, screen->devicePixelRatio()) : 1.0);
}

void StatusItem::redraw() {
    if (!m_tray)
        return;
    m_tray->setIcon(QIcon(QPixmap::fromImage(icon())));
    // The tray has one text for the pointer and for assistive technologies: the tooltip, which the label repeats.
    m_tray->setToolTip(m_glyph.tooltip);
}

void StatusItem::activate() {
    // The tray host may say where the icon is; otherwise the pointer of this click stands for it.
    StatusAnchor::shared().setTrayGeometry(m_tray ? m_tray->geometry() : QRect());
    StatusAnchor::shared().noteClick(QCursor::pos());
    emit activated();
    PanelMenu* menu = m_menu ? m_menu() : nullptr;
    if (!menu)
        return;
    // A second click while the menu shows closes it.
    if (menu->isVisible()) {
        menu->close();
        return;
    }
    menu->popupBeside(StatusAnchor::shared().rect());
}

} // namespace ombrix
