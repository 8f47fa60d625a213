#pragma once

namespace ombrix::bench {

// The one widget application of the benchmark binary, made on first need (offscreen unless a platform is named):
// the runner's own main makes none, and fonts, windows and widgets need it.
void ensureApplication();

} // namespace ombrix::bench
