// The desktop half of the executable: the menu-bar application with everything it needs of Qt
// lives in a shared library inside the application folder, and only the application mode loads
// it, so that the headless mode starts without mapping a single Qt library.
//
// The half lies at <folder of the running executable>/../Frameworks/kDesktopHalfFile. The
// executable is /proc/self/exe with its links resolved: never argv[0], the current folder, PATH
// or the loader's search path, so a copied application folder, or a link to its executable, runs
// its own half and no other. The half exports one symbol, kDesktopEntryName, a DesktopEntry that
// runs the application (RunApplication.h) and returns its exit status.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace zorvan::desktop {

using DesktopEntry = int (*)(int argc, char** argv);

inline constexpr const char* kDesktopEntryName = "zorvan_desktop_main";
inline constexpr std::string_view kDesktopHalfFile = "libZorvanDesktop.so";

// The exit status when the half cannot be loaded.
inline constexpr int kExitNoDesktopHalf = 1;

// Where the half of the executable at `executable` lies, lexically normalised.
std::filesystem::path desktopHalfPath(const std::filesystem::path& executable);

// Loads `half` (none: the running executable's path could not be read) and returns what its
// entry returns for argc/argv. When it cannot (no file, not a library for this machine, a library
// it needs is missing, no entry in it) it writes one line to `errors` that names the half and
// why, and returns kExitNoDesktopHalf. The half stays loaded until the process ends: the
// application's objects may outlive the entry's return in exit handlers.
int runDesktopHalf(const std::optional<std::filesystem::path>& half, int argc, char** argv,
                   int errors = STDERR_FILENO);

}  // namespace zorvan::desktop
