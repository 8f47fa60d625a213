#pragma once

#include <QString>

#include <optional>

namespace ombrix {

// The few edits the icon set's SVG files get before they are drawn, done with plain searches: the icons are read
// when the popover first opens, and a regular expression there would bring its compiler and its machine code into
// an otherwise resting program for good.
class SvgEdits {
public:
    SvgEdits() = delete;

    // Every `stroke-width="N"` whose N is one or more digits and dots, written with `width` instead.
    static QString withStrokeWidth(const QString& svg, const QString& width);

    // Where the first self-closed drawing element stands: `<` and one of path, circle, rect, line, polyline,
    // polygon or ellipse as a whole word, then anything but `>` up to the first `/>`.
    struct Span {
        qsizetype start;
        qsizetype length;
    };
    static std::optional<Span> firstElement(const QString& svg);
};

} // namespace ombrix
