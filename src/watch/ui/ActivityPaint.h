#pragma once

#include "design/OmbPalette.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace ombrix {

// The drawing the activity window's pieces share: the palette a widget draws with, and one-line texts set on a
// baseline, cut with an ellipsis when they do not fit, optionally with digits of one width.
namespace ActivityPaint {

using Role = OmbColor OmbPalette::*;

OmbPalette palette(const QWidget* widget);
QFont body(double size, QFont::Weight weight = QFont::Normal);

// The width a one-line text takes; with `figures` every digit takes the font's widest digit cell.
double width(const QString& text, const QFont& font, bool figures = false);
double height(const QFont& font);
double ascent(const QFont& font);

// Draws `text` on `baseline`, from `left` (or ending at `right` when `trailing`), cut to `room` points.
void line(QPainter& painter, const QString& text, const QFont& font, const QColor& color, double x, double baseline,
          double room, bool trailing = false, bool figures = false);

// Keeps a widget out of what assistive technology reads (it is drawn, never announced).
void hideFromAssistiveTechnology(QWidget* widget);
bool hiddenFromAssistiveTechnology(const QWidget* widget);

} // namespace ActivityPaint

} // namespace ombrix
