// The settings window the application ships, behind the tray controller's factory: the settings
// window's controller over the application's shared managers, with the desktop's activation
// policy as its host.
#pragma once

#include "app/desktop/SettingsWindow.h"

namespace zorvan::desktop {

SettingsFactory productionSettings();

}  // namespace zorvan::desktop
