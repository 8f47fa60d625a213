#pragma once

#include "design/Toast.h"

#include <QImage>
#include <QList>
#include <QString>

namespace ombrix {

// The toast sheet of the screenshot tool: eight real toasts made by the application's own word functions, drawn one
// under the other on a grey sheet of 840 pixels (420 points at twice the size), each in a slot of 140 pixels, with
// 40 pixels above the first and below the last. A toast never wraps its caption, so one wider than the sheet (the
// overdue reminder and the error notice, in French above all) widens it to the whole toast, its transparent
// margins included, rather than be cut at both edges.
class NativeToastSheet {
public:
    static constexpr int kWidth = 840;
    static constexpr int kSlot = 140;
    static constexpr int kEdge = 40;
    static constexpr double kScale = 2;
    static constexpr double kDarkGrey = 0.16;
    static constexpr double kLightGrey = 0.9;

    NativeToastSheet() = delete;

    // The eight toasts, in order: three tower moments, two waiting sessions, an overdue reminder, a notice and an
    // error notice, all at `now` (epoch ms).
    static QList<Toast::Style> styles(bool french, const QString& locale, double now);
    // The images one under the other, centred; `dark` chooses only the grey. Null when no sheet can be made.
    static QImage sheet(const QList<QImage>& toasts, bool dark);
    // The sheet's width in pixels for these images: 840, or the widest image when that is wider.
    static int width(const QList<QImage>& toasts);
    // Where image `j` of that height starts, in pixels from the sheet's top.
    static int top(int j) { return kEdge + kSlot * j; }
};

} // namespace ombrix
