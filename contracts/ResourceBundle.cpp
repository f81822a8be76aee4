#include "contracts/ResourceBundle.h"

#include <sys/stat.h>

namespace zorvan::contracts {

std::optional<ResourceBundle> ResourceBundle::open(const std::filesystem::path& folder) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return ResourceBundle(folder);
}

ResourceBundle ResourceBundle::main() {
  if (auto executable = runningExecutable()) return ResourceBundle(executable->parent_path());
  return ResourceBundle(std::filesystem::path("/proc/self/exe").parent_path());
}

std::optional<std::filesystem::path> ResourceBundle::resource(std::string_view name,
                                                              std::string_view extension) const {
  std::string file(name);
  if (!extension.empty()) {
    file += '.';
    file += extension;
  }
  auto path = m_folder / file;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> runningExecutable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !path.is_absolute()) return std::nullopt;
  return path;
}

namespace {

std::filesystem::path normalised(const std::filesystem::path& path) {
  auto out = path.lexically_normal();
  if (!out.has_filename() && out != out.root_path()) out = out.parent_path();
  return out;
}

}  // namespace

std::vector<std::filesystem::path> bundleSearchFolders(const std::filesystem::path& executable) {
  const auto folder = executable.parent_path();
  return {folder, normalised(folder / ".." / "Resources"), normalised(folder / ".." / ".." / "..")};
}

ResourceBundle findResourceBundle(std::string_view name,
                                  const std::vector<std::filesystem::path>& candidates,
                                  const ResourceBundle& fallback) {
  const std::string folderName = std::string(name) + ".bundle";
  for (const auto& candidate : candidates) {
    if (auto bundle = ResourceBundle::open(candidate / folderName)) return *bundle;
  }
  return fallback;
}

ResourceBundle ResourceBundleCache::get(std::string_view name) {
  {
    std::lock_guard lock(m_mutex);
    if (auto found = m_bundles.find(name); found != m_bundles.end()) return found->second;
  }
  ResourceBundle bundle = m_search(name);
  std::lock_guard lock(m_mutex);
  return m_bundles.emplace(std::string(name), std::move(bundle)).first->second;
}

}  // namespace zorvan::contracts
