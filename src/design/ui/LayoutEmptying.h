#pragma once

class QLayout;

namespace ombrix {

// Empties a layout that is about to be filled again. Its widgets are hidden at once and deleted on the next turn of
// the event loop: one of them may be the button whose click led here.
void emptyLayout(QLayout& layout);

} // namespace ombrix
