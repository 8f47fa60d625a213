#pragma once

#include "design/SymbolIcons.h"
#include "design/ui/NativeTone.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace ombrix {

// How a symbol is drawn: its name, its size in points, its weight, its style, and the frame it is centred in.
struct NativeSymbolLook {
    QString symbol;
    qreal size = 13;
    SymbolIcons::Weight weight = SymbolIcons::Weight::regular;
    NativeTone tone = NativeTone::primary;
    QSize frame{}; // empty: the symbol's own size
};

// A symbol image on its own.
class NativeSymbol : public QWidget {
    Q_OBJECT
public:
    explicit NativeSymbol(NativeSymbolLook look, QWidget* parent = nullptr);

    const NativeSymbolLook& look() const { return m_look; }
    void setSymbol(const QString& symbol);
    void setTone(NativeTone tone);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NativeSymbolLook m_look;
};

// A button that is a symbol: it dims and shrinks slightly while pressed, and is drawn faded while disabled. Having
// no text, it is named for assistive technologies by the first line of its tooltip, unless it is given a name.
class NativeSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NativeSymbolButton(NativeSymbolLook look, QWidget* parent = nullptr);

    const NativeSymbolLook& look() const { return m_look; }
    void setSymbol(const QString& symbol);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    NativeSymbolLook m_look;
    QString m_tipName; // the name last taken from the tooltip
};

// A symbol button that opens a menu below itself, filled afresh from `fill` each time it opens, so its entries
// describe the moment it was opened. The menu belongs to the button and goes with it.
class NativeMenuButton : public NativeSymbolButton {
    Q_OBJECT
public:
    explicit NativeMenuButton(NativeSymbolLook look, QWidget* parent = nullptr);

    void setFill(std::function<void(QMenu&)> fill) { m_fill = std::move(fill); }
    bool menuOpen() const { return m_menu && m_menu->isVisible(); }
    QMenu* menu() const { return m_menu; }
    // Opens the menu as a click does.
    void openMenu();

signals:
    void menuClosed();

private:
    std::function<void(QMenu&)> m_fill;
    QPointer<QMenu> m_menu;
};

} // namespace ombrix
