#pragma once

#include <QList>

class QWidget;

namespace ombrix {

// The keyboard's path through a part of a window: Tab goes from control to control in the order a reader meets
// them, whenever each was made. A widget's parts are read where its layout places them (a row left to right, a
// column top to bottom), a part that lies outside any layout where it stands, top to bottom then left to right; a
// hidden control keeps the place its layout gives it, so that it is in order the moment it shows.
class NativeTabOrder {
public:
    NativeTabOrder() = delete;

    // The controls under `top` that Tab stops on, shown or not, in reading order. Windows of their own (menus,
    // dialogs) are not part of it.
    static QList<QWidget*> readingOrder(QWidget* top);
    // Chains the controls under `top` in reading order in their window's Tab chain, from where the first of them
    // stands. Cheap when the chain is already in order.
    static void arrange(QWidget* top);
};

} // namespace ombrix
