#pragma once

namespace ombrix {

// Where one checklist step stands. Models outside the widgets decide it; `StepRow` draws it.
enum class StepStatus { todo, working, done, failed };

} // namespace ombrix
