#include "auditcore/ChangeRoutes.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace zorvan::auditcore {

namespace {

constexpr std::string_view kTcc = "/Library/Application Support/com.apple.TCC/";

// A file of the TCC folder. Built by appending rather than by operator+ on a temporary, which
// GCC 12 at -O2 wrongly reports as writing past the temporary (-Warray-bounds) depending on how
// the standard headers were read.
std::string tccFile(std::string_view name) {
  std::string path(kTcc);
  path.append(name);
  return path;
}

// The folder of a file path: everything before its last "/" ("/" for a file at the top).
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

ChangeRoutes::ChangeRoutes(bool deep, std::string_view home) {
  while (!home.empty() && home.back() == '/') home.remove_suffix(1);
  const std::string h(home);
  std::set<std::string> folders;
  const auto route = [&](std::string path, std::initializer_list<const char*> sources, bool file) {
    folders.insert(file ? folderOf(path) : path);
    std::set<std::string>& routed = m_paths[std::move(path)];
    for (const char* source : sources) routed.insert(source);
  };

  route("/Library/Managed Preferences", {"preferences", "profiles", "enrollment"}, false);
  route("/Library/Application Support/ClaudeCode", {"preferences"}, false);
  route("/Library/SystemExtensions/db.plist", {"extensions"}, true);
  route("/Library/Keychains/System.keychain", {"certificates"}, true);
  route("/Library/Security/Trust Settings", {"certificates"}, false);
  route("/Library/LaunchDaemons", {"launch", "agents"}, false);
  route("/Library/LaunchAgents", {"launch", "agents"}, false);
  route(h + "/Library/LaunchAgents", {"launch", "agents"}, false);
  route("/private/var/db/ConfigurationProfiles", {"profiles", "enrollment"}, false);
  if (deep) {
    route(tccFile("MDMOverrides.plist"),
          {"overrides", "profiles", "enrollment", "systemTCC", "userTCC"}, true);
    route(tccFile("TCC.db"), {"systemTCC"}, true);
    route(tccFile("TCC.db-wal"), {"systemTCC"}, true);
    route(h + tccFile("TCC.db"), {"userTCC"}, true);
    route(h + tccFile("TCC.db-wal"), {"userTCC"}, true);
    route("/private/var/log/jamf.log", {"agentLogs"}, true);
    route("/private/var/log/kandji.log", {"agentLogs"}, true);
    route("/Library/Logs/Microsoft/Intune", {"agentLogs"}, false);
  }
  // std::set orders std::string byte by byte as unsigned values, which for UTF-8 is code point
  // order.
  m_roots.assign(folders.begin(), folders.end());
}

std::set<std::string> ChangeRoutes::sources(const std::vector<std::string>& changed,
                                            bool dropped) const {
  std::set<std::string> result;
  if (dropped) {
    for (const auto& [path, routed] : m_paths) result.insert(routed.begin(), routed.end());
    return result;
  }
  for (const std::string& original : changed) {
    const std::string path = original.starts_with("/var/") ? "/private" + original : original;
    for (const auto& [route, routed] : m_paths) {
      const bool inside =
          path.size() > route.size() && path.starts_with(route) && path[route.size()] == '/';
      if (path == route || inside) result.insert(routed.begin(), routed.end());
    }
  }
  return result;
}

}  // namespace zorvan::auditcore
