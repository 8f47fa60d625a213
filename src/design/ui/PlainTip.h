#pragma once

#include <QString>

class QWidget;

namespace ombrix {

// Gives `widget` the tooltip `text` as it stands, each of its lines on one line, and tells assistive technologies the
// same text as the widget's description. A tooltip reads text that looks like markup as markup, so the text goes in
// escaped and wrapped in markup of its own; a description left to follow the tooltip would carry that markup to a
// screen reader.
void setPlainTip(QWidget* widget, const QString& text);

} // namespace ombrix
