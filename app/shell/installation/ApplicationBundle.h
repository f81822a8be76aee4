#pragma once

// Whether the program runs from an application folder laid out as
// "<name>.app/Contents/MacOS/<program>", and where that folder's resources are. The path given is
// the running executable with its links resolved (contracts::runningExecutable()); the check is
// lexical and reads nothing from disk.

#include <filesystem>
#include <optional>

namespace zorvan::shell {

// "<name>.app" when `executable` lies directly in "<name>.app/Contents/MacOS/" (name not empty),
// else nothing. An empty path is no bundle.
std::optional<std::filesystem::path> applicationBundle(const std::filesystem::path& executable);

inline bool runsFromApplicationBundle(const std::filesystem::path& executable) {
  return applicationBundle(executable).has_value();
}

// The executable's folder + "../Resources", normalised: where the application's own resources
// lie, inside a bundle or beside a build's program. Empty for an empty path.
std::filesystem::path resourcesFolder(const std::filesystem::path& executable);

}  // namespace zorvan::shell
