#pragma once

#include "platform/ScreenAreas.h"

#include <QMenu>
#include <QRectF>

#include <optional>

namespace ombrix {

// A menu that opens from the status item: one column always, scrolling when it is taller than the room beside the
// panel, placed by `PanelSide` (below an icon in the top half of its screen, above one in the bottom half, inside
// the available geometry, never over the icon). The wheel and its arrows scroll it where it stands, and the row the
// keys choose shows. Its submenus scroll in one column too.
class PanelMenu : public QMenu {
    Q_OBJECT
public:
    explicit PanelMenu(QWidget* parent = nullptr);
    ~PanelMenu() override;

    // Makes any menu scroll in one column instead of splitting into columns; for submenus made elsewhere.
    static void scrollInOneColumn(QMenu* menu);

    // Pops up beside the panel that holds `anchor` (screen coordinates), on `screens` as the opening read them; the
    // menu keeps them while it is open, and reads them again only when sway tells of another free area.
    void popupBeside(const QRectF& anchor, const ScreenAreas& screens);
    // The same on the screens as they are now.
    void popupBeside(const QRectF& anchor);
    // Places the open menu again after its content changed: the same side, the same rule. The open menu does so
    // itself whenever it is sized or moved otherwise.
    void refit();
    // While closed: lays the menu out and draws it once, unseen, so that its next opening finds ready what a
    // first one makes for the first time.
    void prepare();

    // Where the menu's own items start their titles, in an item's coordinates, as its style draws them now; none
    // while the menu holds no plain item with a title.
    std::optional<double> plainTitleX();

    // How many columns the menu lays its items in: one, whatever its height.
    using QMenu::columnCount;

    // Qt's own hint, except while Qt lays out a popup of ours and while the menu is open beside the panel (see the
    // source).
    QSize sizeHint() const override;

    // How far the open menu keeps from its screen's edges while it scrolls beside the panel: as far as the panel's
    // side leaves between the menu and the screen's top or bottom edge, whichever is further. None otherwise.
    std::optional<int> screenMargin() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The rectangle for a menu of `size` beside the anchor; its height is the room's when the menu is taller.
    std::optional<QRect> place(const QSize& size) const;
    bool scrolls(const QSize& size, const QRect& placed) const { return size.height() > placed.height(); }
    // The size of the whole content, however far the menu is scrolled.
    QSize wholeSize() const;
    void popupPlaced();
    void releaseWindow();
    // Scrolls the open menu until `action`'s row shows whole between its arrows, as far as it scrolls.
    void reveal(QAction* action);

    std::optional<QRectF> m_anchor;
    // The screens the opening read.
    ScreenAreas m_screens;
    // Set while laying out a popup; the window takes it when it shows.
    mutable std::optional<QRect> m_placed;
    // Whether the last popup left Qt's scroller on.
    mutable bool m_scrolling = false;
    // True while Qt lays out a popup of ours: the size hint then steers Qt's own overflow rule (see sizeHint).
    bool m_placing = false;
};

} // namespace ombrix
