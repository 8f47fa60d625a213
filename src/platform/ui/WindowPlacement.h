#pragma once

#include <QRect>

class QWidget;

namespace ombrix {

// Puts a top-level window of ours where it belongs, said whole to the window system. A size change of a shown window
// goes out with the position Qt last read back from the X server, and while a window manager is still taking a new
// window on (openbox reparents it into its frame before it moves the frame into place) that reading can be the
// frame's starting corner, 0,0 of the screen: the size change alone then asks for the window to go there.
namespace WindowPlacement {

// Puts the top-level `window`'s content at `where`: the widget's geometry, and the window system's when its record
// differs from it.
void put(QWidget& window, const QRect& where);

} // namespace WindowPlacement

} // namespace ombrix
