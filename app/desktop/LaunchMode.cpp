/*
 * Turns main()'s arguments into a launch mode by viewing each one after the program path and
 * matching the single diagnostics switch, and looks for a display through an injected reader of
 * three variables.
 */
#include "app/desktop/LaunchMode.h"

#include <array>
#include <vector>

namespace zorvan::desktop {

LaunchMode chooseLaunchMode(std::span<const std::string_view> arguments) {
  return arguments.size() == 1 && arguments[0] == kDiagnosticsArgument ? LaunchMode::diagnostics
                                                                       : LaunchMode::application;
}

LaunchMode chooseLaunchMode(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  // A null entry becomes an empty view, so it counts as an ordinary argument; an argc of 0 or 1
  // leaves the list empty.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return chooseLaunchMode(arguments);
}

bool hasDisplay(const EnvironmentReader& variable) {
  constexpr std::array<const char*, 3> kNames = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  for (const char* name : kNames) {
    const char* value = variable(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

}  // namespace zorvan::desktop
