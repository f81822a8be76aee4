#pragma once

// A resource bundle: a folder of resource files looked up by name and extension.
//
// Bundles are searched for only at places derived from the running executable's own path
// (/proc/self/exe): never argv[0], the current folder or PATH. Product.json carries the key that
// verifies rule catalogs, so a bundle planted earlier in a looser search path would let anyone
// sign catalogs.

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::contracts {

class ResourceBundle {
 public:
  // A bundle opens when the folder exists (links followed) and is a directory.
  static std::optional<ResourceBundle> open(const std::filesystem::path& folder);
  // The fallback bundle: the running executable's own folder.
  static ResourceBundle main();

  const std::filesystem::path& folder() const { return m_folder; }
  // folder/name.extension when it exists, else nothing.
  std::optional<std::filesystem::path> resource(std::string_view name,
                                                std::string_view extension) const;

  friend bool operator==(const ResourceBundle&, const ResourceBundle&) = default;

 private:
  explicit ResourceBundle(std::filesystem::path folder) : m_folder(std::move(folder)) {}
  std::filesystem::path m_folder;
};

// The running executable with its links resolved, from /proc/self/exe; nothing when unreadable.
std::optional<std::filesystem::path> runningExecutable();

// Where a bundle may lie for an executable at `executable`, in search order: its folder, that
// folder + "../Resources" and that folder + "../../..", each lexically normalised.
std::vector<std::filesystem::path> bundleSearchFolders(const std::filesystem::path& executable);

// The first of candidate/name.bundle that opens, else `fallback`.
ResourceBundle findResourceBundle(std::string_view name,
                                  const std::vector<std::filesystem::path>& candidates,
                                  const ResourceBundle& fallback);

// Bundles by name, each searched for once. The search runs outside the lock, so two threads may
// search for the same name at once; both store the same result.
class ResourceBundleCache {
 public:
  using Search = std::function<ResourceBundle(std::string_view name)>;
  explicit ResourceBundleCache(Search search) : m_search(std::move(search)) {}

  ResourceBundle get(std::string_view name);

 private:
  Search m_search;
  std::mutex m_mutex;
  std::map<std::string, ResourceBundle, std::less<>> m_bundles;
};

}  // namespace zorvan::contracts
