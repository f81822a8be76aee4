// The ordinary branch of the executable: the menu-bar application.
//
// Without a display (none of DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM set) it writes one line to
// standard error that names "--diagnostics" and returns 1, where Qt would abort. When another
// instance of this user runs (InstanceLock.h) it asks that one to reopen and returns 0, having
// made no window and logged nothing. Otherwise it runs the Qt application (on xcb when no
// platform is named and DISPLAY is set, Fusion style): the application delegate launches on the
// first pass of the event loop over the production services (AppDelegate.h), another launch's
// reopen shows the settings window, and an honoured quit request ends it (QuitCoordinator.h:
// SIGTERM, SIGHUP and SIGINT are such requests, logind's power-off honours every later one). It
// returns the exit status once the view model and its threads are gone. Main thread only.
//
// When the desktop has no system tray at launch it waits a few seconds for one (kTrayGrace,
// MenuBarController.h): a tray that comes in time gets the icon and nothing else shows. Without
// one by then it writes kNoTrayMessage to standard error, once, and the panel shows in a window of
// its own, again on a reopen while there is no tray.
#pragma once

#include <string_view>

namespace zorvan::desktop {

inline constexpr std::string_view kNoTrayMessage =
    "Zorvan: this desktop has no system tray; the panel shows in a window of its own "
    "(start Zorvan again to bring it back)\n";

int runApplication(int argc, char** argv);

}  // namespace zorvan::desktop
