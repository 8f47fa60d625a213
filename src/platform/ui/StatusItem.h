#pragma once

#include "platform/ColorScheme.h"
#include "platform/StatusGlyph.h"
#include "platform/StatusIcons.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QSystemTrayIcon;

namespace ombrix {

class DesktopAppearance;
class PanelMenu;

// The application's item in the desktop's tray. It shows a `StatusGlyph`, and any activation (click, middle
// click, context request) pops up the menu that the provider gives, beside the item, never the tray's exported menu,
// which cannot carry our rows; an activation while that menu shows closes it. Each activation also tells
// `StatusAnchor::shared()` where the item is.
class StatusItem : public QObject {
    Q_OBJECT
public:
    // Answers the menu to pop up now; the item does not own it. Null: nothing pops up.
    using MenuProvider = std::function<PanelMenu*()>;

    explicit StatusItem(const DesktopAppearance* appearance, QObject* parent = nullptr);
    ~StatusItem() override;

    // Puts the item in the tray (when there is one: without a tray host the item is kept but shows nowhere).
    void install();
    // Takes the item out of the tray for good.
    void remove();
    void setGlyph(const StatusGlyph& glyph);
    const StatusGlyph& glyph() const { return m_glyph; }
    void setMenuProvider(MenuProvider provider) { m_menu = std::move(provider); }
    // Where the item is on screen, as the anchor rule reads it; absent while the item is not installed.
    std::optional<QRectF> frame() const;
    // What an activation does: tells the anchor where the item is and pops up the menu, or closes it when it shows.
    void activate();
    bool installed() const { return m_installed; }

    // The icon as drawn for the current appearance.
    QImage icon() const;
    // The desktop's colour scheme the icon is drawn for (light without an appearance).
    ColorScheme scheme() const;

    // An item that never makes a tray icon: for tests, which look at what it would show.
    struct Detached {};
    explicit StatusItem(Detached, QObject* parent = nullptr);

signals:
    void activated();
    // The desktop's appearance changed: a glyph with colours of its own is made again for the new scheme.
    void schemeChanged();

private:
    void redraw();

    QPointer<const DesktopAppearance> m_appearance;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    StatusGlyph m_glyph;
    // What `icon` drew lately: an engine whose reading hesitates sends the same few glyphs in turn.
    mutable StatusIcons m_icons;
    MenuProvider m_menu;
    bool m_installed = false;
    bool m_detached = false;
};

} // namespace ombrix
