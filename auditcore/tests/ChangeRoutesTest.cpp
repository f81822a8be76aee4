#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "auditcore/ChangeRoutes.h"

namespace zorvan::auditcore {
namespace {

using Sources = std::set<std::string>;

constexpr const char* kHome = "/Users/ada";
const std::string kSystemTcc = "/Library/Application Support/com.apple.TCC";

TEST(ChangeRoutes, DroppedBatchRoutesToEverySourceOfTheScope) {
  const Sources shallow = {"preferences",  "profiles", "enrollment", "extensions",
                           "certificates", "launch",   "agents"};
  Sources deep = shallow;
  deep.insert({"overrides", "systemTCC", "userTCC", "agentLogs"});
  EXPECT_EQ(ChangeRoutes(false, kHome).sources({}, true), shallow);
  EXPECT_EQ(ChangeRoutes(true, kHome).sources({"/nowhere"}, true), deep);
}

TEST(ChangeRoutes, RootsForBothScopes) {
  const std::vector<std::string> shallow = {
      "/Library/Application Support/ClaudeCode",
      "/Library/Keychains",
      "/Library/LaunchAgents",
      "/Library/LaunchDaemons",
      "/Library/Managed Preferences",
      "/Library/Security/Trust Settings",
      "/Library/SystemExtensions",
      "/Users/ada/Library/LaunchAgents",
      "/private/var/db/ConfigurationProfiles",
  };
  EXPECT_EQ(ChangeRoutes(false, kHome).roots(), shallow);

  const std::vector<std::string> deep = {
      "/Library/Application Support/ClaudeCode",
      "/Library/Application Support/com.apple.TCC",
      "/Library/Keychains",
      "/Library/LaunchAgents",
      "/Library/LaunchDaemons",
      "/Library/Logs/Microsoft/Intune",
      "/Library/Managed Preferences",
      "/Library/Security/Trust Settings",
      "/Library/SystemExtensions",
      "/Users/ada/Library/Application Support/com.apple.TCC",
      "/Users/ada/Library/LaunchAgents",
      "/private/var/db/ConfigurationProfiles",
      "/private/var/log",
  };
  EXPECT_EQ(ChangeRoutes(true, kHome).roots(), deep);
}

TEST(ChangeRoutes, RoutingTable) {
  struct Case {
    const char* label;
    bool deep;
    std::vector<std::string> changed;
    Sources expected;
  };
  const std::vector<Case> cases = {
      {"the system keychain", false, {"/Library/Keychains/System.keychain"}, {"certificates"}},
      {"another keychain in the watched folder", false, {"/Library/Keychains/apsd.keychain"}, {}},
      {"the keychain folder itself", false, {"/Library/Keychains"}, {}},
      {"a daemon's plist",
       false,
       {"/Library/LaunchDaemons/com.example.agent.plist"},
       {"launch", "agents"}},
      {"a sibling folder with the same prefix",
       false,
       {"/Library/LaunchDaemonsBackup/com.example.agent.plist"},
       {}},
      {"the user's launch agents",
       false,
       {"/Users/ada/Library/LaunchAgents/x.plist"},
       {"launch", "agents"}},
      {"profiles in the short /var form",
       false,
       {"/var/db/ConfigurationProfiles/Store/ConfigProfiles.binary"},
       {"profiles", "enrollment"}},
      {"profiles in the long form",
       false,
       {"/private/var/db/ConfigurationProfiles/Store/ConfigProfiles.binary"},
       {"profiles", "enrollment"}},
      {"a /var look-alike without the slash", false, {"/variable/db/ConfigurationProfiles"}, {}},
      {"managed preferences",
       false,
       {"/Library/Managed Preferences/ada/com.apple.dock.plist"},
       {"preferences", "profiles", "enrollment"}},
      {"a batch unions its paths",
       false,
       {"/Library/Keychains/System.keychain", "/Library/SystemExtensions/db.plist", "/tmp/x"},
       {"certificates", "extensions"}},
      {"the system TCC write-ahead log", true, {kSystemTcc + "/TCC.db-wal"}, {"systemTCC"}},
      {"the system TCC shared memory", true, {kSystemTcc + "/TCC.db-shm"}, {}},
      {"the system TCC database when shallow", false, {kSystemTcc + "/TCC.db"}, {}},
      {"the system TCC write-ahead log when shallow", false, {kSystemTcc + "/TCC.db-wal"}, {}},
      {"the user's TCC database",
       true,
       {"/Users/ada/Library/Application Support/com.apple.TCC/TCC.db"},
       {"userTCC"}},
      {"the overrides file",
       true,
       {kSystemTcc + "/MDMOverrides.plist"},
       {"overrides", "profiles", "enrollment", "systemTCC", "userTCC"}},
      {"a jamf log in the short form", true, {"/var/log/jamf.log"}, {"agentLogs"}},
      {"another log in the watched log folder", true, {"/private/var/log/system.log"}, {}},
      {"a file in the Intune folder",
       true,
       {"/Library/Logs/Microsoft/Intune/IntuneMDM.log"},
       {"agentLogs"}},
      {"an unrelated path", true, {"/Applications/Zorvan.app"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangeRoutes(c.deep, kHome).sources(c.changed, false), c.expected) << c.label;
  }
}

TEST(ChangeRoutes, RootsNeverHoldAFileRouteAndNameEachFolderOnce) {
  const ChangeRoutes routes(true, kHome);
  const std::set<std::string> unique(routes.roots().begin(), routes.roots().end());
  EXPECT_EQ(unique.size(), routes.roots().size());
  for (const std::string& file : {std::string("/Library/Keychains/System.keychain"),
                                  kSystemTcc + "/TCC.db", std::string("/private/var/log/jamf.log"),
                                  std::string("/Library/SystemExtensions/db.plist")}) {
    EXPECT_TRUE(routes.paths().contains(file)) << file;
    EXPECT_FALSE(unique.contains(file)) << file;
  }
}

TEST(ChangeRoutes, HomeAtTheRootMergesUserAndSystemRoutes) {
  for (const char* home : {"/", ""}) {
    const ChangeRoutes routes(true, home);
    EXPECT_EQ(routes.paths().at("/Library/LaunchAgents"), (Sources{"launch", "agents"})) << home;
    EXPECT_EQ(routes.paths().at(kSystemTcc + "/TCC.db"), (Sources{"systemTCC", "userTCC"})) << home;
    EXPECT_EQ(routes.sources({kSystemTcc + "/TCC.db-wal"}, false),
              (Sources{"systemTCC", "userTCC"}))
        << home;
    for (const std::string& root : routes.roots()) EXPECT_FALSE(root.starts_with("//")) << root;
  }
}

TEST(ChangeRoutes, TrailingSlashesOfTheHomeAreIgnored) {
  EXPECT_EQ(ChangeRoutes(true, "/Users/ada/"), ChangeRoutes(true, kHome));
}

}  // namespace
}  // namespace zorvan::auditcore
