#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace ombrix::NativeScreenshots {

// Renders the design screenshots of a state file into `output`; throws NativeFlowError on failure.
void run(const QString& stateFile, const QString& output, const std::optional<QString>& appearance);

// The largest view that `capture` writes, in points.
inline constexpr double kCaptureMaxWidth = 440;
inline constexpr double kCaptureMaxHeight = 800;

// Draws `view` as it is at twice its size and writes it as a PNG image to a new file at `path` (which must be a
// capture path that nothing occupies yet: nothing is ever replaced). Throws NativeFlowError on failure.
void capture(QWidget& view, const QString& path);

} // namespace ombrix::NativeScreenshots
