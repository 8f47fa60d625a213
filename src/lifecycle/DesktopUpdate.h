#pragma once

#include <QString>

namespace ombrix::DesktopUpdate {

// The bundle's short version text, "0" when it has none; read afresh at each use.
QString running();
// The update server's base address: Info.json's `OmbrixUpdateBase` when it is a text, else the built-in one.
QString base();

} // namespace ombrix::DesktopUpdate
