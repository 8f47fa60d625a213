#pragma once

#include "platform/ColorScheme.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QAction;
class QMenu;

namespace ombrix {

// A picture of the tower menu as it opens, drawn from the entries of a built menu rather than from a menu on
// screen: the design renders cannot open a menu. The rows the menu draws with its own row views are drawn by those
// very views, where they live in the menu; separators and plain entries are imitated in the manner of the desktop's
// menus. The panel is exactly as tall as `TowerMenu::height` says for the same entries.
class TowerSketch : public QWidget {
    Q_OBJECT
public:
    // The panel's width follows the menu's minimum width, held between these.
    static constexpr qreal kNarrowest = 300;
    static constexpr qreal kWidest = 388;
    // Room for the entries' images, kept when any entry of the menu has one.
    static constexpr qreal kImageColumn = 18;
    static constexpr qreal kRowHeight = 24;

    enum class Kind { separator, view, plain };

    struct Layout {
        QRectF panel;
        qreal imageColumn = 0;
        QList<QRectF> rows; // one per entry, in the sketch's coordinates; a separator's band includes its margins
    };

    explicit TowerSketch(QMenu* menu, QWidget* parent = nullptr);
    ~TowerSketch() override;

    // Where the panel and each entry stand for entries of these kinds, any with an image or not, in a menu of this
    // minimum width.
    static Layout layOut(const QList<Kind>& kinds, bool anyImage, qreal minimumWidth);
    // The kind of one entry of a menu.
    static Kind kindOf(const QAction* action);
    // The texts a plain entry shows beside its title: its check mark, and its shortcut as the desktop writes it.
    static QString checkText(const QAction* action);
    static QString keyText(const QAction* action);
    // Gives a menu, and the row views it holds, the colours of an appearance. Entries take their images' ink from
    // the menu when they are made, so a menu is dressed before it builds.
    static void dress(QMenu* menu, ColorScheme scheme);

    // The layout of the menu as it is now.
    Layout layout() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintSeparator(QPainter& painter, const QRectF& band, const QColor& text) const;
    void paintView(QPainter& painter, QAction* action, const QRectF& frame) const;
    void paintPlain(QPainter& painter, QAction* action, const QRectF& frame, qreal imageColumn) const;

    QPointer<QMenu> m_menu;
};

} // namespace ombrix
