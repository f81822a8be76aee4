// A full deep scan of the reference Mac (reference_mac/make_reference_mac.py) through the harness:
// the real request -> response path, the real file readers, canned tool outputs and the real
// sqlite3. Every word the worker writes must lie in the application's vocabularies, or the
// application would reject the whole answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/Vocabulary.h"
#include "worker/tests/harness/reference_mac_scan.h"
#include "worker/tests/temp_dir.h"

namespace zorvan::worker {
namespace {

using nlohmann::json;
namespace vocabulary = protocol;

constexpr std::int64_t kNow = zorvan::testing::kReferenceMacNow;

// A generated reference Mac and the harness's answer to its deep scan request.
struct ScannedMac {
  std::string failure;  // empty when generation and scan worked
  json answer;
  std::string unanswered;  // the harness's list of commands without a canned answer
};

ScannedMac scanReferenceMac(const std::string& size, const std::string& folder) {
  const zorvan::testing::ReferenceMacScan scan = zorvan::testing::scanReferenceMac(size, folder);
  ScannedMac mac{scan.failure, json(), scan.unanswered};
  if (!mac.failure.empty()) return mac;
  mac.answer = json::parse(scan.answer, nullptr, false);
  if (!mac.answer.is_object() || !mac.answer.contains("result")) {
    mac.failure = "the answer is not a success response";
  }
  return mac;
}

const json* record(const json& answer, const std::string& source) {
  for (const json& probe : answer["result"]) {
    if (probe["source"] == source) return &probe;
  }
  return nullptr;
}

std::int64_t counter(const json& probe, const std::string& name) {
  if (!probe.contains("counters") || !probe["counters"].contains(name)) return 0;
  return probe["counters"][name].get<std::int64_t>();
}

// The words each task may write, by the row vocabulary of the worker.
struct TaskWords {
  std::set<std::string> categories;
  std::set<std::string> kinds;
  std::set<std::string> states;
};

const std::map<std::string, TaskWords>& taskWords() {
  static const std::map<std::string, TaskWords> words = [] {
    const std::set<std::string> permissionStates = {"allow",   "deny",        "prompt",
                                                    "limited", "unconfirmed", "unknown"};
    const TaskWords tcc{
        {"privacy"}, {"user", "managed", "local"}, {"allow", "deny", "limited", "unknown"}};
    std::map<std::string, TaskWords> out = {
        {"enrollment", {{"profiles"}, {"dep", "enrollment"}, {"yes", "no", "unknown"}}},
        {"profiles",
         {{"profiles", "disk", "privacy"},
          {"profile", "ddm", "mdm", "network", "privacy", "caPolicy", "passcode", "background",
           "restrictions", "extensionPolicy", "payload", "escrow", "diskPolicy", "deviceLock",
           "eraseDevice", "permission"},
          {"installed", "locked", "configured", "no", "unknown", "allow", "deny", "prompt",
           "limited", "unconfirmed"}}},
        {"overrides", {{"privacy"}, {"permission"}, permissionStates}},
        {"systemTCC", tcc},
        {"userTCC", tcc},
        {"extensions",
         {{"extensions"},
          {"network", "endpoint", "systemExtension"},
          {"active", "pending", "inactive"}}},
        {"btm", {{"extensions"}, {"background"}, {"locked", "active", "inactive", "unknown"}}},
        {"launch",
         {{"extensions"}, {"launchDaemon", "launchAgent"}, {"signed", "unknown", "inactive"}}},
        {"certificates",
         {{"certificates"},
          {"rootCA", "gatewayCA"},
          {"trusted", "limited", "deny", "unknown", "expired"}}},
        {"preferences",
         {{"preferences"},
          {"ai", "managedPreference", "forcedExtension", "reporting", "privateOff", "gateway",
           "aiEndpoint"},
          {"configured"}}},
        {"agents",
         {{"agents", "disk", "profiles"},
          {"agent", "process", "script", "remoteDesktop", "ddm"},
          {"installed", "active", "root", "present"}}},
        {"agentLogs", {{"agents"}, {"scriptEvent", "policy", "checkin"}, {"observed"}}},
    };
    for (const char* word : {"status", "haspersonalrecoverykey", "hasinstitutionalrecoverykey"}) {
      out["fv." + std::string(word)] = TaskWords{{"disk"}, {word}, {"yes", "no", "pending"}};
    }
    return out;
  }();
  return words;
}

bool isLowerHex(const std::string& text, std::size_t size) {
  return text.size() == size && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Every record and row as the application's validation sees it, plus each task's own words.
void expectApplicationAccepts(const json& answer) {
  ASSERT_TRUE(answer["result"].is_array());
  for (const json& probe : answer["result"]) {
    const std::string source = probe["source"];
    EXPECT_TRUE(vocabulary::isProbeSource(source)) << source;
    EXPECT_TRUE(vocabulary::isProbeStatus(probe["status"].get<std::string>()))
        << source << " " << probe["status"];
    EXPECT_LE(probe["rows"].size(), 3000u) << source;
    const auto words = taskWords().find(source);
    ASSERT_NE(words, taskWords().end()) << source;
    for (const json& row : probe["rows"]) {
      const std::string category = row["category"];
      const std::string kind = row["kind"];
      const std::string state = row["state"];
      EXPECT_TRUE(vocabulary::isCategory(category)) << source << " " << row;
      EXPECT_TRUE(vocabulary::isKind(kind)) << source << " " << row;
      EXPECT_TRUE(vocabulary::isState(state)) << source << " " << row;
      EXPECT_TRUE(words->second.categories.contains(category)) << source << " " << row;
      EXPECT_TRUE(words->second.kinds.contains(kind)) << source << " " << row;
      EXPECT_TRUE(words->second.states.contains(state)) << source << " " << row;
      EXPECT_TRUE(isLowerHex(row["id"], 32)) << source << " " << row;
      const int risk = row["risk"];
      EXPECT_TRUE(risk >= 0 && risk <= 3) << source << " " << row;
    }
  }
}

std::string localDateTime(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm fields{};
  localtime_r(&time, &fields);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &fields);
  return text.data();
}

// --- the small reference Mac: every task "ok", a few rows each ---------------------------------

class SmallReferenceMac : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = new TempDir();
    s_mac = new ScannedMac(scanReferenceMac("small", s_folder->path()));
  }
  static void TearDownTestSuite() {
    delete s_mac;
    delete s_folder;
  }
  void SetUp() override { ASSERT_TRUE(s_mac->failure.empty()) << s_mac->failure; }

  static const json& answer() { return s_mac->answer; }

  static inline TempDir* s_folder = nullptr;
  static inline ScannedMac* s_mac = nullptr;
};

TEST_F(SmallReferenceMac, EveryTaskRunsAndEndsOk) {
  const json& result = answer()["result"];
  ASSERT_EQ(result.size(), 15u);
  std::vector<std::string> sources;
  for (const json& probe : result) {
    sources.push_back(probe["source"]);
    EXPECT_EQ(probe["status"], "ok") << probe["source"] << " " << probe["counters"];
    EXPECT_EQ(probe["errors"], 0) << probe["source"];
    EXPECT_GT(probe["read"].get<int>(), 0) << probe["source"];
    EXPECT_FALSE(probe["rows"].empty()) << probe["source"];
  }
  EXPECT_TRUE(std::is_sorted(sources.begin(), sources.end()));
  EXPECT_EQ(answer()["rules"], "");
  // Every command a probe started was one the reference Mac has an answer for.
  EXPECT_EQ(s_mac->unanswered, "");
}

TEST_F(SmallReferenceMac, EveryWordLiesInTheApplicationsVocabulary) {
  expectApplicationAccepts(answer());
}

struct ExpectedRow {
  std::string source;
  std::string kind;
  std::string name;
  std::string state;
  int risk;
  std::string vendor;
  std::optional<std::string> info;  // not compared when absent
};

const json* findRow(const std::string& source, const std::string& kind, const std::string& name,
                    const json& answer) {
  const json* probe = record(answer, source);
  if (probe == nullptr) return nullptr;
  for (const json& row : (*probe)["rows"]) {
    if (row["kind"] == kind && row["name"] == name) return &row;
  }
  return nullptr;
}

TEST_F(SmallReferenceMac, FindsThePlantedRowsOfEveryTask) {
  const std::vector<ExpectedRow> rows = {
      {"enrollment", "dep", "", "yes", 1, "", ""},
      {"enrollment", "enrollment", "", "yes", 1, "Jamf Pro", ""},
      {"profiles", "profile", "MDM Profile", "locked", 1, "Jamf Pro",
       "Acme Corporation · A1B2C3D4-0000-4000-8000-000000000001"},
      {"profiles", "mdm", "MDM", "configured", 1, "Jamf Pro", "com.apple.mdm"},
      {"profiles", "escrow", "com.jamfsoftware.filevault.escrow", "configured", 2, "Jamf Pro",
       "com.apple.security.FDERecoveryKeyEscrow"},
      {"profiles", "permission", "com.jamf.management.Jamf", "allow", 3, "Jamf Pro",
       "SystemPolicyAllFiles"},
      {"profiles", "network", "Wi-Fi", "configured", 1, "", "com.apple.wifi.managed"},
      {"profiles", "payload", "Configure the list of force-installed apps and extensions",
       "configured", 1, "", "com.google.Chrome"},
      {"extensions", "endpoint", "com.crowdstrike.falcon.Agent", "active", 2, "CrowdStrike Falcon",
       "X9E956P446"},
      {"extensions", "network", "com.objective-see.lulu.extension", "active", 2, "", std::nullopt},
      {"extensions", "systemExtension", "com.example.driver.Audio", "pending", 0, "", "ABCDE12345"},
      {"launch", "launchDaemon", "com.jamf.management.daemon", "signed", 1, "Jamf Pro",
       "jamf · 483DWKW443"},
      {"launch", "launchDaemon", "com.example.disabled", "inactive", 0, "",
       "disabled-tool · ABCDE12345"},
      {"launch", "launchDaemon", "com.erikng.installapplications", "unknown", 0, "", "python3"},
      {"launch", "launchAgent", "com.example.textform", "signed", 0, "", "textform · ABCDE12345"},
      {"launch", "launchAgent", "com.example.nobinary", "unknown", 0, "", ""},
      {"launch", "launchAgent", "com.crowdstrike.falcon.UserAgent", "signed", 1,
       "CrowdStrike Falcon", "falcon-agent · X9E956P446"},
      {"certificates", "rootCA", "Acme Root CA", "trusted", 3, "", std::nullopt},
      {"certificates", "gatewayCA", "Zscaler Root CA", "unknown", 1, "", std::nullopt},
      {"certificates", "rootCA", "Old Corp Root", "expired", 0, "", std::nullopt},
      {"certificates", "rootCA", "Denied Test CA", "deny", 0, "", std::nullopt},
      {"preferences", "forcedExtension", "com.google.Chrome", "configured", 2, "",
       "ExtensionInstallForcelist"},
      {"preferences", "privateOff", "com.google.Chrome", "configured", 2, "",
       "IncognitoModeAvailability"},
      {"preferences", "forcedExtension", "com.microsoft.Edge", "configured", 2, "",
       "ExtensionSettings"},
      {"preferences", "gateway", "com.zscaler.ZscalerApp", "configured", 2, "Zscaler", "AlwaysOn"},
      {"preferences", "ai", "com.anthropic.claudecode", "configured", 1, "", ""},
      {"preferences", "aiEndpoint", "com.anthropic.claudecode", "configured", 2, "",
       "ANTHROPIC_BASE_URL"},
      {"preferences", "managedPreference", "com.cloudflare.warp", "configured", 0,
       "Cloudflare WARP", ""},
      {"agents", "agent", "Jamf Pro", "installed", 1, "Jamf Pro", "jamf"},
      {"agents", "agent", "Fleet / osquery", "installed", 1, "Fleet / osquery", "orbit"},
      {"agents", "process", "jamf", "active", 1, "Jamf Pro", ""},
      {"agents", "script", "zsh", "root", 1, "Jamf Pro", "01:02"},
      {"agents", "script", "python3", "root", 1, "Jamf Pro", "00:59"},
      {"agents", "remoteDesktop", "ARDAgent", "active", 1, "", ""},
      {"agents", "ddm", "remotemanagement", "present", 0, "", ""},
      {"agents", "ddm", "remotemanagementd", "active", 0, "", ""},
      {"overrides", "permission", "sshd-keygen-wrapper", "allow", 3, "", "SystemPolicyAllFiles"},
      {"overrides", "permission", "com.microsoft.intuneMDMAgent → com.apple.systemevents", "allow",
       2, "Microsoft Intune", "AppleEvents"},
      {"overrides", "permission", "com.microsoft.intuneMDMAgent", "deny", 0, "Microsoft Intune",
       "ScreenCapture"},
      {"systemTCC", "managed", "com.crowdstrike.falcon.Agent", "allow", 3, "CrowdStrike Falcon",
       "SystemPolicyAllFiles"},
      {"systemTCC", "user", "us.zoom.xos", "allow", 0, "", "ScreenCapture"},
      {"systemTCC", "local", "helper-tool", "deny", 0, "", "Accessibility"},
      {"systemTCC", "user", "com.example.keyboard", "limited", 0, "", "ListenEvent"},
      {"systemTCC", "managed", "com.jamf.management.Jamf", "unknown", 0, "Jamf Pro",
       "SystemPolicySysAdminFiles"},
      {"userTCC", "user", "com.microsoft.intuneMDMAgent → com.apple.systemevents", "allow", 0,
       "Microsoft Intune", "AppleEvents"},
      {"userTCC", "user", "com.example.recorder", "deny", 0, "", "Microphone"},
      {"btm", "background", "com.jamf.management.Jamf", "locked", 2, "Jamf Pro", "app (0x2)"},
      {"btm", "background", "com.example.helper", "active", 0, "",
       "legacy launch daemon (0x10010)"},
      {"btm", "background", "com.example.updater", "inactive", 0, "",
       "legacy launch agent (0x10008)"},
      {"agentLogs", "scriptEvent", "Kandji / Iru", "observed", 0, "Kandji / Iru",
       localDateTime(kNow - 7200)},
      {"agentLogs", "checkin", "Kandji / Iru", "observed", 0, "Kandji / Iru",
       localDateTime(kNow - 600)},
      {"agentLogs", "checkin", "Microsoft Intune", "observed", 0, "Microsoft Intune", ""},
      {"fv.status", "status", "", "yes", 0, "", ""},
      {"fv.haspersonalrecoverykey", "haspersonalrecoverykey", "", "yes", 0, "", ""},
      {"fv.hasinstitutionalrecoverykey", "hasinstitutionalrecoverykey", "", "no", 0, "", ""},
  };
  for (const ExpectedRow& expected : rows) {
    const json* row = findRow(expected.source, expected.kind, expected.name, answer());
    ASSERT_NE(row, nullptr) << expected.source << " " << expected.kind << " " << expected.name;
    EXPECT_EQ((*row)["state"], expected.state) << *row;
    EXPECT_EQ((*row)["risk"], expected.risk) << *row;
    EXPECT_EQ((*row)["vendor"], expected.vendor) << *row;
    if (expected.info) {
      EXPECT_EQ((*row)["info"], *expected.info) << *row;
    }
  }
}

TEST_F(SmallReferenceMac, LeavesOutWhatNoRowStandsFor) {
  const std::vector<std::pair<std::string, std::string>> absent = {
      {"launch", "com.apple.mDNSResponder"},  // signed by Apple
      {"certificates", "Apple Root CA"},      // built in
      {"certificates", "Acme Issuing CA"},    // an intermediate without a trust setting
      {"certificates", "device.acme.example"},
      {"btm", "2.com.example.foo"},  // an enabled app nobody manages
      {"agents", "bash"},            // an interpreter below no agent
  };
  for (const auto& [source, name] : absent) {
    const json* probe = record(answer(), source);
    ASSERT_NE(probe, nullptr) << source;
    for (const json& row : (*probe)["rows"]) EXPECT_NE(row["name"], name) << source << " " << row;
  }
}

TEST_F(SmallReferenceMac, CarriesIdentityTimesAndCounters) {
  const json* enrolled = findRow("enrollment", "enrollment", "", answer());
  ASSERT_NE(enrolled, nullptr);
  EXPECT_EQ((*enrolled)["serverHost"], "acme.jamfcloud.com");
  // Not in the status text: read from the cached enrollment record.
  EXPECT_EQ((*enrolled)["organization"], "Acme Corporation");
  EXPECT_EQ(counter(*record(answer(), "enrollment"), "ade_cache_org"), 1);

  const json* mdm = findRow("profiles", "mdm", "MDM", answer());
  ASSERT_NE(mdm, nullptr);
  EXPECT_EQ((*mdm)["serverHost"], "acme.jamfcloud.com");
  EXPECT_EQ((*mdm)["origin"], "MDM Profile");
  for (const char* right : {"deviceLock", "eraseDevice"}) {
    const json* row = findRow("profiles", right, "", answer());
    ASSERT_NE(row, nullptr) << right;
    EXPECT_EQ((*row)["state"], "configured") << right;
  }

  const json* acme = findRow("certificates", "rootCA", "Acme Root CA", answer());
  ASSERT_NE(acme, nullptr);
  const std::string info = (*acme)["info"];
  EXPECT_TRUE(info.starts_with("Acme Root CA · 2030-06-14\nSHA-256 ")) << info;
  EXPECT_TRUE(isLowerHex(info.substr(info.find("SHA-256 ") + 8), 64)) << info;

  const json* kandji = findRow("agentLogs", "scriptEvent", "Kandji / Iru", answer());
  ASSERT_NE(kandji, nullptr);
  EXPECT_EQ((*kandji)["observed"], kNow - 7200);
  const json& logs = *record(answer(), "agentLogs");
  EXPECT_EQ(counter(logs, "older_than_month"), 1);
  EXPECT_EQ(counter(logs, "files_missing"), 1);
  EXPECT_EQ(counter(logs, "log_time_unknown"), 1);

  const json& extensions = *record(answer(), "extensions");
  EXPECT_EQ(counter(extensions, "used_db"), 1);
  EXPECT_EQ(counter(extensions, "used_cli"), 0);
  EXPECT_EQ(counter(*record(answer(), "launch"), "apple_omitted"), 1);
  EXPECT_EQ(counter(*record(answer(), "agents"), "root_children"), 2);
}

// Digests, revisions and the order of rows depend only on the Mac, not on where it lies or when
// it was generated.
TEST_F(SmallReferenceMac, SameMacGivesTheSameAnswer) {
  TempDir other;
  const ScannedMac again = scanReferenceMac("small", other.path());
  ASSERT_TRUE(again.failure.empty()) << again.failure;
  const auto withoutTimes = [](json answer) {
    for (json& probe : answer["result"]) {
      probe.erase("ms");
      if (!probe.contains("counters")) continue;
      for (const char* timing : {"ade_cache_ms", "supplement_ms"}) probe["counters"].erase(timing);
    }
    return answer;
  };
  EXPECT_EQ(withoutTimes(again.answer), withoutTimes(answer()));
}

// --- the large reference Mac: the caps are reached ----------------------------------------------

TEST(LargeReferenceMac, ReachesTheCapsAndStaysInTheVocabulary) {
  TempDir folder;
  const ScannedMac mac = scanReferenceMac("large", folder.path());
  ASSERT_TRUE(mac.failure.empty()) << mac.failure;
  EXPECT_EQ(mac.unanswered, "");
  expectApplicationAccepts(mac.answer);

  struct Case {
    std::string source;
    std::string status;
    std::optional<std::size_t> rows;  // exact count, when it is the cap
  };
  const std::vector<Case> cases = {
      {"profiles", "limit", 3000},
      {"launch", "limit", std::nullopt},
      {"preferences", "limit", std::nullopt},
      {"agents", "limit", 3000},
      {"overrides", "limit", 3000},
      {"systemTCC", "limit", 3000},
      {"userTCC", "limit", 3000},
      {"btm", "limit", 3000},
      {"agentLogs", "limit", 3000},
      {"extensions", "ok", 300},
      {"certificates", "ok", std::nullopt},
      {"enrollment", "ok", 2},
      {"fv.status", "ok", 1},
  };
  for (const Case& c : cases) {
    const json* probe = record(mac.answer, c.source);
    ASSERT_NE(probe, nullptr) << c.source;
    EXPECT_EQ((*probe)["status"], c.status) << c.source << " " << (*probe)["counters"];
    if (c.rows) {
      EXPECT_EQ((*probe)["rows"].size(), *c.rows) << c.source;
    }
  }

  // The folder caps stop reading at 1000 property lists.
  EXPECT_EQ(counter(*record(mac.answer, "launch"), "files_checked"), 1000);
  EXPECT_EQ(counter(*record(mac.answer, "preferences"), "files_checked"), 1000);
  // The device profiles came from the system report.
  EXPECT_GT(counter(*record(mac.answer, "profiles"), "supplement_added"), 300);
  EXPECT_EQ(counter(*record(mac.answer, "extensions"), "used_cli"), 1);
  EXPECT_GT((*record(mac.answer, "certificates"))["rows"].size(), 100u);

  // Only the tails of the multi-megabyte logs are read: every event kept is recent.
  const json& logs = *record(mac.answer, "agentLogs");
  EXPECT_EQ(counter(logs, "tail_reads"), 4);
  EXPECT_LE(logs["bytes"].get<std::int64_t>(), 4 * 256 * 1024);
  for (const json& row : logs["rows"]) {
    const std::int64_t observed = row.value("observed", std::int64_t{0});
    EXPECT_GT(observed, kNow - 30 * 86400) << row;
    EXPECT_LE(observed, kNow + 300) << row;
  }
}

}  // namespace
}  // namespace zorvan::worker
