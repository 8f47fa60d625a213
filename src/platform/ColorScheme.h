#pragma once

namespace ombrix {

// The appearance a view is drawn for.
enum class ColorScheme { light, dark };

} // namespace ombrix
