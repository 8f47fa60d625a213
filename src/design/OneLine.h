#pragma once

#include <QTextLayout>
#include <QTextOption>

namespace ombrix {

// Lays out a layout's text on one unbounded line at the origin; trailing spaces count, as they do in the
// typographic width. The line is invalid when there is nothing to lay out.
inline QTextLine layOutOneLine(QTextLayout& layout) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line;
}

} // namespace ombrix
