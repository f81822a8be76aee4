// The settings window the application ships, behind the tray controller's factory.
#pragma once

#include "app/desktop/SettingsWindow.h"

namespace zorvan::desktop {

SettingsFactory productionSettings();

}  // namespace zorvan::desktop
