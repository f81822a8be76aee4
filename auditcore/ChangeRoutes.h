// Where management state lives on disk and which probes read it: the routes from watched paths
// to probe sources, the folders to hand to the file-event stream, and the routing of a batch of
// changed paths to the sources to rescan.
//
// The routes depend on deep scanning (only deep probes read the privacy databases and the agent
// logs) and on the home folder. When a user route and a system route name the same path (a home
// of "/"), their sources are merged.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::auditcore {

class ChangeRoutes {
 public:
  // `home` is the home folder's path; trailing slashes are ignored.
  ChangeRoutes(bool deep, std::string_view home);

  // Route path to the probe sources that read it.
  const std::map<std::string, std::set<std::string>>& paths() const { return m_paths; }
  // The folders to watch, sorted by code point and without duplicates: every folder route, and
  // the folder of every file route (never the file itself).
  const std::vector<std::string>& roots() const { return m_roots; }

  // The sources to rescan for a batch of changed paths: a path routes when it equals a route's
  // path or lies below it; "/var/..." counts as "/private/var/...". A dropped batch (events were
  // lost) routes to every source of every route.
  std::set<std::string> sources(const std::vector<std::string>& changed, bool dropped) const;

  bool operator==(const ChangeRoutes&) const = default;

 private:
  std::map<std::string, std::set<std::string>> m_paths;
  std::vector<std::string> m_roots;
};

}  // namespace zorvan::auditcore
