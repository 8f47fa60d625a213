#pragma once

#include "design/MenuRowContent.h"
#include "design/MenuRowLayout.h"
#include "design/SpinnerFace.h"

#include <QAccessible>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QTimer;

namespace ombrix {

// One row of the tower menu, set in our own menu through a QWidgetAction: a title (the pixel font for section
// headers), an optional detail at the right, a check mark, an accessory at the right end (spinner, done mark or
// dot), an optional small gauge, and its own selection highlight. The menu drives it through `content` and
// `highlighted` and sizes itself with the width functions.
class MenuRow : public QWidget {
    Q_OBJECT
public:
    using Content = MenuRowContent;
    using Accessory = MenuRowContent::Accessory;
    using Gauge = MenuRowContent::Gauge;

    MenuRow(Content content, qreal width, QWidget* parent = nullptr);
    ~MenuRow() override;

    const Content& content() const { return m_content; }
    // Restyles only when the new content differs.
    void setContent(const Content& content);
    void setSource(std::function<Content()> source) { m_source = std::move(source); }
    // Takes fresh content from the source, when there is one.
    void reload();
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    void setOnClick(std::function<void()> onClick) { m_onClick = std::move(onClick); }
    // The menu's entry that holds this row: it takes the row's title and check state.
    void setMenuItem(QAction* item);
    // The width the row asks of its menu.
    void setWidthHint(qreal width);

    const QString& title() const { return m_content.title; }
    // Whether the mouse is over the row.
    bool underPointer() const;

    // The label's left edge in window coordinates and the row's height, and, when one of the menu's own titles
    // was found, its left edge and its row's height: callers compare them to check the alignment.
    struct Measures {
        qreal x = 0;
        qreal height = 0;
        std::optional<qreal> menuX;
        std::optional<qreal> menuHeight;
    };
    Measures measures() const;

    // The menu width these rows need.
    static qreal width(const QList<Content>& contents) { return MenuRowLayout::width(contents, measured()); }
    static qreal width(const QStringList& titles, const QStringList& details = {}, bool accessory = false) {
        return MenuRowLayout::width(titles, details, accessory, measured());
    }
    static qreal fieldWidth(const QString& text) { return MenuRowLayout::fieldWidth(text); }
    static Brand::Title pixelTitle(const QString& title) { return MenuRowLayout::pixelTitle(title); }
    // The last measured menu title. Qt's menus draw their items' titles without a widget to measure, so it stays
    // absent; a menu that knows where its own items start their titles tells its rows (`setTitleX`).
    static const std::optional<MenuRowLayout::Measured>& measured();
    // Where the titles of the menu's own items start, in the row's coordinates, as the menu that holds the row
    // measured them; absent: the guessed position. Rows centre their titles in their own height.
    void setTitleX(std::optional<qreal> x);
    std::optional<qreal> titleX() const { return m_titleX; }

    // Accessibility: the label read out, the role, and the press an assistive tool may ask for.
    QString accessibilityLabel() const;
    QAccessible::Role accessibilityRole() const;
    bool accessibilityPerformPress();

    // Where each part stands now, in Qt's coordinates (origin at the top left).
    MenuRowLayout::Frames frames() const;
    bool selectionShown() const;
    // How many times the row has restyled: a restyle follows every real change, and only those.
    int restyles() const { return m_restyles; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    QSize sizeHint() const override;

private:
    void restyle();
    void spin();
    void click();
    bool clickable() const { return m_content.enabled && !m_content.header; }
    QColor titleColor() const;
    QColor detailColor() const;
    QFont detailFont() const;

    Content m_content;
    std::function<Content()> m_source;
    bool m_highlighted = false;
    std::function<void()> m_onClick;
    QPointer<QAction> m_item;
    QTimer* m_spinner = nullptr;
    SpinnerFace m_spinnerFace;
    qreal m_initialWidth = 0;
    std::optional<qreal> m_titleX;
    int m_restyles = 0;
};

} // namespace ombrix
