#pragma once

class QWidget;

namespace ombrix {

// Draws a widget that is not shown, with its children, into a picture nobody sees, and lets the picture go: what a
// first showing would make for the first time (the polish, the fonts' glyphs, symbols and other pictures the widgets
// cache) is made now, at a moment the user does not wait for. The picture lives in pages of its own, given back to
// the system as soon as it is drawn, so it leaves nothing in the heap of a program that mostly rests.
namespace UnseenPicture {
void draw(QWidget& widget);
}

} // namespace ombrix
