#pragma once

#include <QPoint>
#include <QRect>

#include <functional>

class QWidget;

namespace ombrix {

class SwayMoves;

// Puts a top-level window of ours where it belongs, said whole to the window system. A size change of a shown window
// goes out with the position Qt last read back from the X server, and while a window manager is still taking a new
// window on (openbox reparents it into its frame before it moves the frame into place) that reading can be the
// frame's starting corner, 0,0 of the screen: the size change alone then asks for the window to go there.
//
// sway (XWayland) takes no position from a window it manages: it centres a floating window when it maps it and
// whenever the window asks for a new size or place. There a frameless window of ours is moved back where it was put,
// by a command to sway, whenever sway reports it elsewhere after it was put or shown, until sway reports it there (a
// few times at most): a move the user makes after that is the user's.
namespace WindowPlacement {

// Puts the top-level `window`'s content at `where`: the widget's geometry, and the window system's when its record
// differs from it.
void put(QWidget& window, const QRect& where);
// The same, with `moves` (none: never) asking the window manager to move the window where it was put.
void put(QWidget& window, const QRect& where, SwayMoves* moves);

// Brings the top-level `window` over the other windows and gives it the keyboard. sway takes neither a raise nor an
// activation from a window it holds, XWayland's or Wayland's (it raises and focuses the window a click lands on, and
// marks a window that asks to be active urgent): sway is asked on its socket. On Wayland alone, where sway is the one
// asked, `done` is called once sway answered that it gave `window` the keyboard; never elsewhere.
void bringForward(QWidget& window, std::function<void()> done = {});
// The same, with `moves` (none: never) asking the window manager: on Wayland, for the window of this process that
// bears `window`'s title.
void bringForward(QWidget& window, SwayMoves* moves, std::function<void()> done = {});

// Where `position`, in Qt's coordinates on a screen whose geometry starts at `screenOrigin` and which Qt scales by
// `ratio`, lies in the window system's pixels. Qt keeps a screen's corner where the window system has it and scales
// what lies beyond it.
QPoint nativePosition(const QPoint& position, const QPoint& screenOrigin, double ratio);

} // namespace WindowPlacement

} // namespace ombrix
