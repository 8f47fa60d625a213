#pragma once

#include "tools/NativeShotFit.h"
#include "tools/NativeShotMeasurement.h"

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace ombrix {

// The screenshot tool: every screen of the application drawn to PNG files at twice its size, from fixture files,
// with no engine, no network and no window on a display.
namespace NativeScreenshots {

// Renders the design screenshots of a state file into `output`; throws NativeFlowError on failure.
void run(const QString& stateFile, const QString& output, const std::optional<QString>& appearance);

// The width every render has unless it says otherwise, in points.
inline constexpr double kWidth = 420;

// Draws `view` to the PNG file `file` at twice its size: `width` points wide, starting at `height` points and,
// with `fit`, following the height the view asks for (NativeShotFit) while the event loop lets it lay out and
// measure. The view lives in a window of its own that is never put on a display, in the `dark` or light scheme and
// the active-window look, and goes with that window when the render ends. Prints the render line; throws
// NativeFlowError when the image cannot be made or written.
void draw(std::unique_ptr<QWidget> view, double height, bool dark, const QString& file, double width = kWidth,
          NativeShotFit::Want fit = {});

// Draws the sample toasts, one under the other, onto one sheet at `file`; prints its line. Throws NativeFlowError.
void drawToasts(bool french, const QString& locale, bool dark, const QString& file);

// The largest view that `capture` writes, in points.
inline constexpr double kCaptureMaxWidth = 440;
inline constexpr double kCaptureMaxHeight = 800;

// Draws `view` as it is at twice its size and writes it as a PNG image to a new file at `path` (which must be a
// capture path that nothing occupies yet: nothing is ever replaced). Throws NativeFlowError on failure.
void capture(QWidget& view, const QString& path);

} // namespace NativeScreenshots

} // namespace ombrix
