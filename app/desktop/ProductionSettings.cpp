#include "app/desktop/ProductionSettings.h"

namespace zorvan::desktop {

// The settings window's controller is not part of the application yet: the tray's Settings and a
// second launch open nothing.
SettingsFactory productionSettings() { return {}; }

}  // namespace zorvan::desktop
