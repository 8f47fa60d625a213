#pragma once

#include "design/Toast.h"
#include "design/ui/MenuRow.h"
#include "tools/KitWords.h"
#include "tools/ui/KitSheet.h"

#include <QImage>

namespace ombrix {

// One real menu row, 300 points wide, highlighted or not.
class KitMenuRow : public MenuRow {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 300;
    explicit KitMenuRow(const Content& content, bool highlighted = false, QWidget* parent = nullptr);
};

// The gallery's sheet of the menu side: menu rows with the update row's states, the three kinds of toast as the
// toast renderer draws them, and the guide card.
class KitMenuSheet : public KitSheet {
    Q_OBJECT
public:
    // How a toast is drawn: from its styles to an image at a scale; none when it cannot be drawn.
    using ToastRender = std::function<std::optional<QImage>(const Toast::Style&, double scale)>;

    explicit KitMenuSheet(KitWords words, QWidget* parent = nullptr);
    KitMenuSheet(KitWords words, const ToastRender& toasts, QWidget* parent = nullptr);

    static QList<MenuRowContent> rows(KitWords words);
    static QList<Toast::Style> toasts(KitWords words);

    KitWords words;
    // What the sheet shows, for those who look at it.
    QList<KitMenuRow*> menuRows() const { return m_rows; }
    QList<KitPicture*> toastPictures() const { return m_toasts; }

private:
    QList<KitMenuRow*> m_rows;
    QList<KitPicture*> m_toasts;
};

} // namespace ombrix
