#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace ombrix {

// The content of a secondary screen, built anew whenever its flow changes.
namespace SecondaryContent {

// Replaces `content`, which `host`'s layout holds, with a fresh widget in the control font, enabled as the flow says,
// and gives back its column. The old content goes later, not now: the change may come from a click inside it.
QVBoxLayout* renew(QWidget* host, QWidget*& content, bool enabled, int verticalPadding, int spacing);
// Puts `content`, made by `renew`, in `host`'s layout and shows it now rather than by the layout on the next turn: a
// height the window measured in between (one it asked for before) would lack it, and the popover would shrink and
// grow back.
void place(QWidget* host, QWidget* content);
// The small spinner of a flow at work.
void addSpinner(QVBoxLayout* column, QWidget* content);
// The flow's error as the user is shown it.
void addError(QVBoxLayout* column, QWidget* content, const QString& shown);

} // namespace SecondaryContent

} // namespace ombrix
