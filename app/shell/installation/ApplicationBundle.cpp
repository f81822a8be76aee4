/*
 * Both functions work on the path text alone: applicationBundle() walks three parents up and
 * matches the folder names, and resourcesFolder() steps out of the executable's folder.
 */
#include "app/shell/installation/ApplicationBundle.h"

namespace zorvan::shell {

std::optional<std::filesystem::path> applicationBundle(const std::filesystem::path& executable) {
  if (!executable.is_absolute() || !executable.has_filename()) return std::nullopt;
  const auto macOS = executable.parent_path();
  const auto contents = macOS.parent_path();
  const auto bundle = contents.parent_path();
  if (macOS.filename() != "MacOS" || contents.filename() != "Contents") return std::nullopt;
  const auto name = bundle.filename().string();
  constexpr std::string_view kSuffix = ".app";
  // "/opt/Name.app/Contents/MacOS/prog" gives "/opt/Name.app"; a folder named just ".app" is
  // refused.
  if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) return std::nullopt;
  return bundle;
}

std::filesystem::path resourcesFolder(const std::filesystem::path& executable) {
  if (executable.empty()) return {};
  // "/x/bin/prog" gives "/x/Resources".
  return (executable.parent_path() / ".." / "Resources").lexically_normal();
}

}  // namespace zorvan::shell
