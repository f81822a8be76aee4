// The settings window the application ships, behind the tray controller's factory: the settings
// window's controller over the application's shared managers, with the desktop's activation
// policy as its host and `reduceMotion` (the desktop's setting as it is now) for its animation.
#pragma once

#include <functional>

#include "app/desktop/SettingsWindow.h"

namespace zorvan::desktop {

SettingsFactory productionSettings(std::function<bool()> reduceMotion);

}  // namespace zorvan::desktop
