// Which of the two programs in one executable runs: the headless diagnostics mode or the menu-bar
// application. Decided in main() from the arguments alone, before any Qt object exists.
#pragma once

#include <functional>
#include <span>
#include <string_view>

namespace zorvan::desktop {

enum class LaunchMode {
  diagnostics,  // one scan, the diagnostics document on standard output, then exit
  application,  // the menu-bar application
};

inline constexpr std::string_view kDiagnosticsArgument = "--diagnostics";

// `arguments` are the ones after the program path. Headless exactly when they are the one
// argument "--diagnostics", compared whole and case-sensitively; every other list (none, the
// switch beside another argument, any other spelling) is the application.
LaunchMode chooseLaunchMode(std::span<const std::string_view> arguments);
// The same over main()'s argc/argv (argv[0] is the program path; argc < 1 counts as none).
LaunchMode chooseLaunchMode(int argc, const char* const* argv);

// Whether a windowing system may be reachable: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set
// to a non-empty value. `variable` reads one environment variable (null when unset).
using EnvironmentReader = std::function<const char*(const char* name)>;
bool hasDisplay(const EnvironmentReader& variable);

// The one line the application prints on standard error when it has no display, instead of
// Qt's abort: it names the headless mode.
inline constexpr std::string_view kNoDisplayMessage =
    "Zorvan: no display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM); "
    "run \"Zorvan --diagnostics\" for the diagnostics document without one\n";

}  // namespace zorvan::desktop
