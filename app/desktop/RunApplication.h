// The ordinary branch of the executable: the menu-bar application.
//
// Without a display (none of DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM set) it writes one line to
// standard error that names "--diagnostics" and returns 1, where Qt would abort. Otherwise it
// runs the Qt application until it quits and returns its exit status. Main thread only.
#pragma once

namespace zorvan::desktop {

int runApplication(int argc, char** argv);

}  // namespace zorvan::desktop
