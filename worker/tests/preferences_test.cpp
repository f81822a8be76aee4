/*
 * Tests the preferences probe: preference, which turns one preference domain's dictionary into
 * rows, and probePreferences, which reads files under a host root. Machine builds that root in a
 * temporary folder with the managed preferences folder and, when asked, an AI tool settings file,
 * and run() probes it with the built-in rules. rowId rebuilds an expected row id from the same
 * parts the probe hashes. Tests cover which settings add rows, how revisions follow content, which
 * user folder is read, and the counters and status set when files are missing or unreadable.
 */
#include "worker/coreworker/audit/system/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "worker/coreworker/audit/model/text.h"
#include "worker/coreworker/audit/system/user_name.h"
#include "worker/tests/temp_dir.h"

namespace zorvan::worker {
namespace {

namespace fs = std::filesystem;

// Wraps body in a plist whose root is a dictionary.
std::string plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
         "</dict></plist>\n";
}

// host.root points at the temporary folder so every path the probe builds resolves inside it;
// rules are a copy of the built-in rules.
struct Machine {
  TempDir root;
  Host host;
  Rules rules = *builtInRules();
  Machine() {
    host.root = root.path();
    fs::create_directories(root / "Library/Managed Preferences");
  }
  // Writes straight into the managed preferences folder, which the constructor has already
  // created.
  void managed(const std::string& name, const std::string& bytes) const {
    root.write("Library/Managed Preferences/" + name, bytes);
  }
  void aiSettings(const std::string& bytes) const {
    // This folder is not made by the constructor, so it is created here before writing.
    fs::create_directories(root / "Library/Application Support/ClaudeCode");
    root.write("Library/Application Support/ClaudeCode/managed-settings.json", bytes);
  }
  // The source is set to "preferences" because it is the first part of every id that rowId
  // rebuilds.
  Probe run() const {
    Probe probe;
    probe.source = "preferences";
    probePreferences(probe, ScanContext{host, rules, Deadline{}, {}});
    return probe;
  }
};

// The id is the digest of source, "preferences", kind and key joined by NUL bytes; key is the file
// label followed directly by the setting name with no separator. A one-character string holds the
// NUL because a "\0" literal would add nothing when concatenated.
std::string rowId(const std::string& kind, const std::string& key) {
  const std::string nul(1, '\0');
  return digest("preferences" + nul + "preferences" + nul + kind + nul + key);
}

// Row kinds in the order the rows were added.
std::vector<std::string> kinds(const Probe& probe) {
  std::vector<std::string> out;
  for (const auto& row : probe.rows) out.push_back(row.kind);
  return out;
}

// The first row is the domain row ("managedPreference", or "ai" for the AI tool domain), followed
// by one row per setting that matters. Examples: blank or non-string forcelist entries add none; a
// wildcard entry with forced mode adds none but a named one does; an incognito availability of 1,
// even as the string "1", adds privateOff while 2 does not; an empty base URL adds none; an empty
// dictionary gives no rows at all.
TEST(Preference, PicksOutSettingsThatMatter) {
  struct Case {
    std::string domain;
    Dict dict;
    std::vector<std::string> kinds;  // in the order the rows are added
  };
  const Dict forced{{"installation_mode", "force_installed"}};
  const std::vector<Case> cases = {
      {"com.google.Chrome",
       {{"ExtensionInstallForcelist", Array{"abcdefghijklmnop;https://clients2.google.com"}}},
       {"managedPreference", "forcedExtension"}},
      {"com.google.Chrome", {{"ExtensionInstallForcelist", Array{"  ", 3}}}, {"managedPreference"}},
      {"com.google.Chrome", {{"ExtensionSettings", Dict{{"*", forced}}}}, {"managedPreference"}},
      {"com.google.Chrome",
       {{"ExtensionSettings", Dict{{"*", forced}, {"abcdefghijklmnop", forced}}}},
       {"managedPreference", "forcedExtension"}},
      {"com.google.Chrome",
       {{"ExtensionSettings",
         Dict{{"abcdefghijklmnop", Dict{{"installation_mode", "normal_installed"}}}}}},
       {"managedPreference"}},
      {"com.google.Chrome",
       {{"IncognitoModeAvailability", 1}},
       {"managedPreference", "privateOff"}},
      {"com.google.Chrome", {{"IncognitoModeAvailability", 2}}, {"managedPreference"}},
      {"com.microsoft.Edge",
       {{"InPrivateModeAvailability", "1"}},
       {"managedPreference", "privateOff"}},
      {"com.brave.Browser", {{"CloudReportingEnabled", true}}, {"managedPreference", "reporting"}},
      {"com.google.Chrome", {{"CloudReportingEnabled", false}}, {"managedPreference"}},
      // Browser settings in a domain that is no browser mean nothing.
      {"com.example.app", {{"IncognitoModeAvailability", 1}}, {"managedPreference"}},
      {"com.zscaler.zscaler", {{"switch_locked", "yes"}}, {"managedPreference", "gateway"}},
      {"com.cloudflare.warp",
       {{"configs", Array{Dict{{"AlwaysOn", 1}}}}},
       {"managedPreference", "gateway"}},
      {"com.paloaltonetworks.GlobalProtect", {{"DisableLogout", "no"}}, {"managedPreference"}},
      {"com.openai.codex",
       {{"env", Dict{{"OPENAI_BASE_URL", "https://proxy.example"}}}},
       {"ai", "aiEndpoint"}},
      {"com.openai.codex", {{"OPENAI_BASE_URL", ""}}, {"ai"}},
      {"com.example.app", Dict{}, {}},
  };
  const Rules rules = *builtInRules();
  for (const auto& c : cases) {
    Probe probe;
    probe.source = "preferences";
    preference(probe, rules, "0/" + c.domain + ".plist", c.domain, c.dict);
    EXPECT_EQ(kinds(probe), c.kinds) << c.domain << " " << c.dict.begin()->first;
  }
}

// HomepageLocation adds no row, so there are exactly two: the domain row with no info and risk 0,
// and the forced extension row naming its setting with risk 2.
TEST(Preference, SettingRowsCarryTheirNameAndValueRevision) {
  const Rules rules = *builtInRules();
  Probe probe;
  probe.source = "preferences";
  const Dict dict{{"ExtensionInstallForcelist", Array{"abc"}}, {"HomepageLocation", "x"}};
  preference(probe, rules, "0/com.google.Chrome.plist", "com.google.Chrome", dict);
  ASSERT_EQ(probe.rows.size(), 2u);
  const Finding& domain = probe.rows[0];
  EXPECT_EQ(domain.name, "com.google.Chrome");
  EXPECT_EQ(domain.state, "configured");
  EXPECT_EQ(domain.info, "");
  EXPECT_EQ(domain.risk, 0);
  const Finding& setting = probe.rows[1];
  EXPECT_EQ(setting.info, "ExtensionInstallForcelist");
  EXPECT_EQ(setting.risk, 2);
  EXPECT_EQ(setting.id,
            rowId("forcedExtension", "0/com.google.Chrome.plistExtensionInstallForcelist"));

  // Revisions follow content: the same value gives the same revision, another value another.
  Probe again;
  again.source = "preferences";
  preference(again, rules, "0/com.google.Chrome.plist", "com.google.Chrome", dict);
  EXPECT_EQ(again.rows[0].revision, domain.revision);
  EXPECT_EQ(again.rows[1].revision, setting.revision);
  Probe changed;
  changed.source = "preferences";
  preference(changed, rules, "0/com.google.Chrome.plist", "com.google.Chrome",
             Dict{{"ExtensionInstallForcelist", Array{"abd"}}, {"HomepageLocation", "x"}});
  EXPECT_NE(changed.rows[0].revision, domain.revision);
  EXPECT_NE(changed.rows[1].revision, setting.revision);
  // A revision is always 32 characters long.
  EXPECT_EQ(domain.revision.size(), 32u);
}

// One hand-written plist and two sample plists copied under installed names; each of the three
// files counts as read.
TEST(PreferencesProbe, ReadsManagedPreferenceFiles) {
  Machine m;
  m.managed("com.google.Chrome.plist",
            plist("<key>ExtensionInstallForcelist</key><array><string>abc;https://x</string>"
                  "</array>"));
  const std::vector<std::pair<std::string, std::string>> samples = {
      {"cloudflare-com.cloudflare.warp.plist", "com.cloudflare.warp.plist"},
      {"mdatp-com.microsoft.wdav-dlp-cloud-egress.plist", "com.microsoft.wdav.plist"}};
  for (const auto& [name, installed] : samples) {
    const std::string path = std::string(ZORVAN_SAMPLES) + "/managed-prefs/" + name;
    ASSERT_TRUE(fs::exists(path)) << path;
    fs::copy_file(path, m.root / ("Library/Managed Preferences/" + installed));
  }
  const Probe probe = m.run();
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(probe.read, 3);
  // The expected order follows the file names, with the forced extension row right after its
  // domain row; vendor labels come from the built-in rules.
  ASSERT_EQ(probe.rows.size(), 4u);
  EXPECT_EQ(probe.rows[0].name, "com.cloudflare.warp");
  EXPECT_EQ(probe.rows[0].vendor, "Cloudflare WARP");
  EXPECT_EQ(probe.rows[1].name, "com.google.Chrome");
  EXPECT_EQ(probe.rows[2].kind, "forcedExtension");
  EXPECT_EQ(probe.rows[3].name, "com.microsoft.wdav");
  EXPECT_EQ(probe.rows[3].vendor, "Microsoft Defender");
  EXPECT_EQ(probe.counters.at("paths_checked"), 1);  // no user name, no user folder
}

// With a user name the probe also reads that user's subfolder, so two folders are checked; a plist
// placed elsewhere under Library is never read.
TEST(PreferencesProbe, ReadsTheUsersFolderButNeverItsParent) {
  Machine m;
  fs::create_directories(m.root / "Library/Managed Preferences/alice");
  m.root.write("Library/Managed Preferences/alice/com.google.Chrome.plist",
               plist("<key>IncognitoModeAvailability</key><integer>1</integer>"));
  m.root.write("Library/com.example.outside.plist", plist("<key>a</key><true/>"));

  m.host.user = [] { return std::string("alice"); };
  Probe probe = m.run();
  EXPECT_EQ(probe.counters.at("paths_checked"), 2);
  ASSERT_EQ(probe.rows.size(), 2u);
  // The "1/" prefix marks a file from the second folder checked, where files from the shared
  // folder carry "0/".
  EXPECT_EQ(probe.rows[1].id,
            rowId("privateOff", "1/com.google.Chrome.plistIncognitoModeAvailability"));

  // Each of these names is refused, so only the shared folder is checked and the user's file is
  // not reached.
  for (const char* name : {"..", ".", "a/b", ""}) {
    m.host.user = [name] { return std::string(name); };
    probe = m.run();
    EXPECT_EQ(probe.counters.at("paths_checked"), 1) << name;
    EXPECT_TRUE(probe.rows.empty()) << name;
  }
}

// The JSON settings file gives an "ai" domain row with risk 1 and an aiEndpoint row with risk 2
// for the base URL variable; other keys such as "model" add nothing.
TEST(PreferencesProbe, ReadsTheAiToolsManagedSettings) {
  Machine m;
  m.aiSettings(R"({"env": {"ANTHROPIC_BASE_URL": "https://gateway.example"}, "model": "x"})");
  const Probe probe = m.run();
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(probe.read, 1);
  ASSERT_EQ(probe.rows.size(), 2u);
  EXPECT_EQ(probe.rows[0].kind, "ai");
  EXPECT_EQ(probe.rows[0].risk, 1);
  EXPECT_EQ(probe.rows[0].name, "com.anthropic.claudecode");
  EXPECT_EQ(probe.rows[1].kind, "aiEndpoint");
  EXPECT_EQ(probe.rows[1].risk, 2);
  // The key here is the settings file's base name followed by the variable name.
  EXPECT_EQ(probe.rows[1].id, rowId("aiEndpoint", "managed-settingsANTHROPIC_BASE_URL"));
}

TEST(PreferencesProbe, AiSettingsProblems) {
  {
    // A missing settings file is not an error.
    Machine m;  // no settings file, no folder entries: nothing to say
    const Probe probe = m.run();
    EXPECT_EQ(probe.status, Status::ok);
    EXPECT_EQ(probe.errors, 0);
  }
  {
    Machine m;
    // Unparsable JSON makes the probe partial, with one decode failure and one error.
    m.aiSettings("{ not json");
    const Probe probe = m.run();
    EXPECT_EQ(probe.status, Status::partial);
    EXPECT_EQ(probe.counters.at("decode_failed"), 1);
    EXPECT_EQ(probe.errors, 1);
  }
  {
    Machine m;
    // A directory where the settings file should be is counted as not regular.
    fs::create_directories(m.root / "Library/Application Support/ClaudeCode/managed-settings.json");
    const Probe probe = m.run();
    EXPECT_EQ(probe.status, Status::partial);
    EXPECT_EQ(probe.counters.at("not_regular"), 1);
  }
}

// Names must stay one path element: letters, digits and ".", "-", "_" and "+" pass, while empty
// names, "." and "..", slashes, spaces and non-ASCII fail; 240 characters is the longest allowed.
TEST(AccountName, OnlyNamesThatStayOnePathElement) {
  for (const char* good : {"alice", "a.b-c_d+e", "A1"}) EXPECT_TRUE(usableAccountName(good));
  for (const char* bad : {"", ".", "..", "a/b", "a b", "é"}) EXPECT_FALSE(usableAccountName(bad));
  EXPECT_FALSE(usableAccountName(std::string(241, 'a')));
  EXPECT_TRUE(usableAccountName(std::string(240, 'a')));
  EXPECT_TRUE(usableAccountName(currentAccountName()));  // the tests run as a real account
}

}  // namespace
}  // namespace zorvan::worker
