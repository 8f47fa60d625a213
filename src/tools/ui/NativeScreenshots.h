#pragma once

#include <QString>

#include <optional>

namespace ombrix::NativeScreenshots {

// Renders the design screenshots of a state file into `output`; throws NativeFlowError on failure.
void run(const QString& stateFile, const QString& output, const std::optional<QString>& appearance);

} // namespace ombrix::NativeScreenshots
