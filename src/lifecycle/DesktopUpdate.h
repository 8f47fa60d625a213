#pragma once

#include <QString>

namespace ombrix::DesktopUpdate {

// The bundle's short version text, "0" when it has none; read afresh at each use.
QString running();
// The update server's base address: Info.json's `OmbrixUpdateBase` when it is a text, else the built-in one.
QString base();

// Whether updates are installed automatically: true unless the user default `noAutoUpdate` is true.
bool isOn();
// Stores `noAutoUpdate` as the opposite of `on`, written to disk at once.
void setOn(bool on);
// The INI file of the user defaults: `<bundle id>/defaults.ini` under the XDG config folder.
QString defaultsPath();

} // namespace ombrix::DesktopUpdate
