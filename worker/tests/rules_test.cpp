/*
 * Tests the audit rules model: the built-in tables read from three embedded JSON files (vendors,
 * policies and signed apps), the strictness of loadRules, whole-prefix identifier matching, vendor
 * lookup by team and identifier, team annotation of a probe's last row, and useRules, which swaps
 * in a catalog's vendors and policy. builtIn() loads the built-in rules once and shares them.
 * Tests that change rules first copy them, so every test starts from the same tables. Tests that
 * need specific contents build their own Rules instead.
 */
#include "worker/coreworker/audit/model/rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "worker/coreworker/audit/catalog/use_rules.h"
#include "worker/coreworker/audit/model/builtin_rules.h"

namespace zorvan::worker {
namespace {

const Rules& builtIn() {
  // The static local is initialised once, on the first call, even across threads. If the lambda
  // throws, the variable stays uninitialised and the next call tries the load again.
  static const Rules rules = [] {
    auto loaded = builtInRules();
    // Throwing turns a failed built-in load into a failure of each test that calls builtIn().
    if (!loaded) throw std::runtime_error("built-in rules do not load");
    return *loaded;
  }();
  return rules;
}

std::vector<std::string> vendorNames(const Rules& rules) {
  std::vector<std::string> names;
  for (const auto& vendor : rules.vendors) names.push_back(vendor.name);
  return names;
}

// Returns the first vendor whose name equals the argument exactly, including case, or nullptr if
// none does. The pointer refers into rules.vendors and is only valid while that vector is
// unchanged.
const VendorRule* findVendor(const Rules& rules, std::string_view name) {
  for (const auto& vendor : rules.vendors) {
    if (vendor.name == name) return &vendor;
  }
  return nullptr;
}

// The order is checked as well as the set, because vendor() walks identifier prefixes in rule
// order, so the first matching rule wins.
TEST(BuiltInRules, HoldTheTwentyVendorsInOrder) {
  const Rules& rules = builtIn();
  EXPECT_EQ(vendorNames(rules), (std::vector<std::string>{"Jamf Pro",
                                                          "Kandji / Iru",
                                                          "Microsoft Intune",
                                                          "Mosyle",
                                                          "Fleet / osquery",
                                                          "JumpCloud",
                                                          "Munki",
                                                          "Workspace ONE",
                                                          "Addigy",
                                                          "SimpleMDM",
                                                          "Hexnode",
                                                          "Cisco Meraki",
                                                          "Zscaler",
                                                          "CrowdStrike Falcon",
                                                          "SentinelOne",
                                                          "Microsoft Defender",
                                                          "Cloudflare WARP",
                                                          "Netskope",
                                                          "Fortinet",
                                                          "Palo Alto Networks"}));
  // The first rule lists no teams, so vendor() can reach it only through its identifier prefixes.
  EXPECT_EQ(
      rules.vendors.front(),
      (VendorRule{"Jamf Pro",
                  {"com.jamf", "com.jamfsoftware", "com.jamfsoftware.jamf", "com.jamfprotect"},
                  {"jamf", "jamfdaemon", "jamfagent", "jamfmanagementservice"},
                  {"/usr/local/jamf/bin/jamf", "/Library/Application Support/JAMF"},
                  {}}));
  // Spot checks of the teams and agents fields: one team per listed vendor, one agent name, and
  // one vendor whose agent list is empty.
  EXPECT_EQ(findVendor(rules, "Zscaler")->teams, std::vector<std::string>{"PCBCQZJ7S7"});
  EXPECT_EQ(findVendor(rules, "Cloudflare WARP")->teams, std::vector<std::string>{"68WVV388M8"});
  EXPECT_EQ(findVendor(rules, "Addigy")->agents, std::vector<std::string>{"go-agent"});
  EXPECT_TRUE(findVendor(rules, "Hexnode")->agents.empty());
}

TEST(BuiltInRules, HoldTheClassificationPolicy) {
  const ClassificationRules& policy = builtIn().policy;
  // Comparing whole std::map values means any added, dropped or reweighted permission fails this
  // test. Each weight shown lies between 1 and 3.
  EXPECT_EQ(policy.permissions, (std::map<std::string, int>{{"SystemPolicyAllFiles", 3},
                                                            {"ScreenCapture", 3},
                                                            {"Accessibility", 2},
                                                            {"ListenEvent", 2},
                                                            {"AppleEvents", 2},
                                                            {"SystemPolicySysAdminFiles", 2},
                                                            {"PostEvent", 2},
                                                            {"Camera", 2},
                                                            {"Microphone", 2},
                                                            {"SystemPolicyDocumentsFolder", 2},
                                                            {"SystemPolicyDesktopFolder", 2},
                                                            {"SystemPolicyDownloadsFolder", 2},
                                                            {"SystemPolicyNetworkVolumes", 1},
                                                            {"SystemPolicyRemovableVolumes", 1}}));
  // Only the sizes of payloads, ai, gateways and gatewayCertificates are pinned, plus two payload
  // entries. Adding an entry to the policies file means updating the matching count here.
  EXPECT_EQ(policy.payloads.size(), 17u);
  EXPECT_EQ(policy.payloads.at("com.apple.MCX.FileVault2"), "diskPolicy");
  EXPECT_EQ(policy.payloads.at("com.apple.security.root"), "caPolicy");
  EXPECT_EQ(policy.browsers, (std::vector<std::string>{"com.google.chrome", "com.microsoft.edge",
                                                       "com.brave.browser"}));
  EXPECT_EQ(policy.ai.size(), 6u);
  EXPECT_EQ(policy.gateways.size(), 5u);
  EXPECT_EQ(policy.gatewayCertificates.size(), 8u);
}

TEST(BuiltInRules, SignedAppsAreKeyedByTeamIdentifiers) {
  const SignedApps& apps = builtIn().signedApps;
  ASSERT_FALSE(apps.empty());
  // Each key must be exactly 10 characters from A–Z and 0–9, and each key must name between 1 and
  // 34 apps, none empty. Lower-case letters in a key therefore fail.
  for (const auto& [team, names] : apps) {
    EXPECT_EQ(team.size(), 10u) << team;
    for (char c : team) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << team;
    EXPECT_GE(names.size(), 1u) << team;
    EXPECT_LE(names.size(), 34u) << team;
    for (const auto& name : names) EXPECT_FALSE(name.empty()) << team;
  }
  // front() checks which name the file lists first for that team, not just whether the name is
  // present.
  EXPECT_EQ(apps.at("X9E956P446").front(), "CrowdStrike Falcon");
}

// Key names are matched without regard to case ("NAME", "Ids", "PATHS"), and unknown keys such as
// "comment" or "extra" are skipped. Absent fields load as empty, as the bare vendor and the empty
// payload map show.
TEST(LoadRules, ReadsKeysInAnyCaseAndIgnoresUnknownKeys) {
  const auto rules = loadRules(
      R"([{"NAME": "Munki", "Ids": ["com.googlecode.munki"], "PATHS": ["/usr/local/munki"],
           "comment": "x"}, {"name": "Bare"}])",
      R"({"Permissions": {"Camera": 2}, "GATEWAYCERTIFICATES": ["zscaler"], "extra": 1})",
      R"({"ABCDE12345": ["One", "Two"]})");
  ASSERT_TRUE(rules.has_value());
  EXPECT_EQ(rules->vendors.at(0),
            (VendorRule{"Munki", {"com.googlecode.munki"}, {}, {"/usr/local/munki"}, {}}));
  EXPECT_EQ(rules->vendors.at(1), (VendorRule{"Bare", {}, {}, {}, {}}));
  EXPECT_EQ(rules->policy.permissions.at("Camera"), 2);
  EXPECT_EQ(rules->policy.gatewayCertificates, std::vector<std::string>{"zscaler"});
  EXPECT_TRUE(rules->policy.payloads.empty());
  EXPECT_EQ(rules->signedApps.at("ABCDE12345"), (std::vector<std::string>{"One", "Two"}));
}

// Each case breaks exactly one of the three inputs and keeps the other two valid. Any broken input
// makes the whole load fail.
TEST(LoadRules, FailsOnAFileThatIsNotJsonOfItsShape) {
  using namespace std::string_view_literals;
  struct Case {
    const char* name;
    // The Case fields are string_view so that an embedded NUL is kept. A const char* would end at
    // the NUL and hide the trailing bytes.
    std::string_view vendors;
    std::string_view policies;
    std::string_view signedApps;
  };
  const char* v = R"([{"name": "Munki"}])";
  const char* p = R"({"permissions": {"Camera": 2}})";
  const char* s = R"({"ABCDE12345": ["One"]})";
  const std::vector<Case> cases = {
      {"vendors not JSON", "[{\"name\": \"Munki\"}", p, s},
      {"vendors empty text", "", p, s},
      {"vendors an object", R"({"name": "Munki"})", p, s},
      {"vendor not an object", R"(["Munki"])", p, s},
      {"vendor without a name", R"([{"ids": ["com.x"]}])", p, s},
      {"vendor name a number", R"([{"name": 1}])", p, s},
      {"ids a text", R"([{"name": "Munki", "ids": "com.x"}])", p, s},
      {"agent a number", R"([{"name": "Munki", "agents": [1]}])", p, s},
      {"name twice in other case", R"([{"name": "A", "Name": "B"}])", p, s},
      {"trailing bytes", R"([{"name": "Munki"}] x)", p, s},
      {"NUL then bytes",
       R"([{"name": "Munki"}])"
       "\0x"sv,
       p, s},
      {"policies an array", v, "[]", s},
      {"weight a text", v, R"({"permissions": {"Camera": "2"}})", s},
      {"weight a fraction", v, R"({"permissions": {"Camera": 2.5}})", s},
      {"class a number", v, R"({"payloads": {"com.apple.mdm": 1}})", s},
      {"browsers an object", v, R"({"browsers": {}})", s},
      {"signed apps an array", v, p, R"([])"},
      {"signed apps a text value", v, p, R"({"ABCDE12345": "One"})"},
      {"signed apps numbers", v, p, R"({"ABCDE12345": [1]})"},
      {"signed apps cut short", v, p, R"({"ABCDE12345": ["One"])"},
  };
  // Checking that the untouched inputs load means each rejection below can only come from the one
  // input that case changed.
  ASSERT_TRUE(loadRules(v, p, s).has_value());
  for (const auto& c : cases) {
    EXPECT_FALSE(loadRules(c.vendors, c.policies, c.signedApps).has_value()) << c.name;
  }
}

// Lookup uses the full embedded path. A bare file name, or a path under rules/ that was never
// embedded, gives nullopt.
TEST(BuiltInRules, FilesAreFoundByTheirNames) {
  for (const char* name : {"rules/vendors.json", "rules/policies.json", "rules/signed-apps.json"}) {
    const auto bytes = builtInRuleFile(name);
    ASSERT_TRUE(bytes.has_value()) << name;
    EXPECT_FALSE(bytes->empty()) << name;
  }
  EXPECT_FALSE(builtInRuleFile("rules/other.json").has_value());
  EXPECT_FALSE(builtInRuleFile("vendors.json").has_value());
}

TEST(BuiltInRules, TablesEqualTheFilesAsRead) {
  // builtInRuleTables() must yield exactly what loading the three files yields. Each part is
  // compared separately so a failure shows which table differs.
  const Rules tables = builtInRuleTables();
  EXPECT_EQ(tables.vendors, builtIn().vendors);
  EXPECT_EQ(tables.policy, builtIn().policy);
  EXPECT_EQ(tables.signedApps, builtIn().signedApps);
  // A comparison of empty tables would prove nothing.
  EXPECT_FALSE(tables.vendors.empty());
  EXPECT_FALSE(tables.policy.permissions.empty());
  EXPECT_FALSE(tables.signedApps.empty());
}

// matches() lower-cases the identifier and accepts a prefix only when the identifier ends right
// after it or continues with '.'. So appending a letter, using '-' instead of '.', or adding a
// trailing newline all fail. A leading extra character fails because the prefix must start at
// position 0.
TEST(Matches, ComparesTheLowerCasedIdentifierWithWholePrefixes) {
  const std::vector<std::string> prefixes = {"com.jamf", "io.kandji"};
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Com.Jamf.Agent", true},  {"com.jamf", true},  {"COM.JAMF", true},    {"com.jamfx", false},
      {"com.jam", false},        {"com.jamf.", true}, {"xcom.jamf", false},  {"", false},
      {"io.kandji.agent", true}, {"com-jamf", false}, {"com.jamf\n", false},
  };
  for (const auto& [identifier, expected] : cases) {
    EXPECT_EQ(matches(identifier, prefixes), expected) << identifier;
  }
  // Prefixes are compared as stored: an upper-case prefix never matches.
  EXPECT_FALSE(matches("com.jamf", {"Com.Jamf"}));
}

// A team listed by any rule decides the vendor first. It even overrides an identifier that matches
// another rule's prefix, and it works with an empty identifier. Teams compare exactly: a
// lower-cased team or one 9 characters long finds nothing. Without a team match, prefixes are
// tried in rule order, and no match gives "".
TEST(RulesVendor, PrefersTeamsThenIdentifiersInRuleOrder) {
  const Rules& rules = builtIn();
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"com.jamf.agent", "X9E956P446", "CrowdStrike Falcon"},
      {"", "X9E956P446", "CrowdStrike Falcon"},
      {"com.unknown", "X9E956P446", "CrowdStrike Falcon"},
      {"com.cloudflare.warp.daemon", "", "Cloudflare WARP"},
      {"com.jamfsoftware.jamf.daemon", "", "Jamf Pro"},
      {"com.microsoft.intunemdmagent", "UBF8T346G9", "Microsoft Intune"},
      {"com.microsoft.wdav.epsext", "", "Microsoft Defender"},
      {"com.unknown", "", ""},
      {"com.unknown", "x9e956p446", ""},
      {"com.unknown", "X9E956P44", ""},
  };
  for (const auto& [identifier, team, vendor] : cases) {
    EXPECT_EQ(rules.vendor(identifier, team), vendor) << identifier << " " << team;
  }
}

TEST(RulesVendor, EmptyTeamMatchesNoRuleTeams) {
  Rules rules;
  // The first rule's only team is the empty string. An empty team must still be treated as "no
  // team", so lookup falls through to identifier prefixes.
  rules.vendors = {{"Odd", {}, {}, {}, {""}}, {"Named", {"com.named"}, {}, {}, {}}};
  EXPECT_EQ(rules.vendor("com.named.app", ""), "Named");
  EXPECT_EQ(rules.vendor("com.other", ""), "");
}

// Only a 10-character team is looked up in signedApps. A hit writes at most its first three names
// to the last row and counts team_catalog_match. An empty list or an unknown team counts
// team_catalog_missing. Any other length, including empty, counts nothing.
TEST(RulesAnnotateTeam, NamesUpToThreeAppsOnTheLastRow) {
  Rules rules;
  rules.signedApps = {{"AAAAAAAAAA", {"One", "Two", "Three", "Four", "Five"}},
                      {"BBBBBBBBBB", {"Solo", "Duo"}},
                      {"CCCCCCCCCC", {}}};
  struct Case {
    const char* team;
    std::vector<std::string> teamApps;
    const char* counter;
  };
  const std::vector<Case> cases = {
      {"AAAAAAAAAA", {"One", "Two", "Three"}, "team_catalog_match"},
      {"BBBBBBBBBB", {"Solo", "Duo"}, "team_catalog_match"},
      {"CCCCCCCCCC", {}, "team_catalog_missing"},
      {"DDDDDDDDDD", {}, "team_catalog_missing"},
      {"AAAAAAAAA", {}, nullptr},
      {"AAAAAAAAAAA", {}, nullptr},
      {"", {}, nullptr},
  };
  for (const auto& c : cases) {
    Probe probe;
    // Two default rows, so the test can show that only rows.back() is written and the first row
    // stays untouched.
    probe.rows.resize(2);
    rules.annotateTeam(probe, c.team);
    EXPECT_TRUE(probe.rows.front().teamApps.empty()) << c.team;
    EXPECT_EQ(probe.rows.back().teamApps, c.teamApps) << c.team;
    if (c.counter == nullptr) {
      // When nothing should be recorded, the counters map must stay empty, not hold a zero entry.
      EXPECT_TRUE(probe.counters.empty()) << c.team;
    } else {
      EXPECT_EQ(probe.counters, (std::map<std::string, std::int64_t>{{c.counter, 1}})) << c.team;
    }
  }
}

// Without rows, annotateTeam neither counts nor adds a row, even for a team that signedApps knows.
TEST(RulesAnnotateTeam, DoesNothingWithoutARow) {
  Rules rules;
  rules.signedApps = {{"AAAAAAAAAA", {"One"}}};
  Probe probe;
  rules.annotateTeam(probe, "AAAAAAAAAA");
  rules.annotateTeam(probe, "ZZZZZZZZZZ");
  EXPECT_TRUE(probe.counters.empty());
  EXPECT_TRUE(probe.rows.empty());
}

// Builds a catalog JSON object with schema 1, a version, the given vendors array and a fixed
// policies object. Only vendors and version vary between tests.
std::string catalog(const std::string& vendors, const std::string& version = "1.12.3") {
  return R"({"schema":1,"product":"zorvan","version":")" + version + R"(","vendors":)" + vendors +
         R"(,"policies":{"permissions":{"Camera":1},"payloads":{"com.example.only":"mdm"}}})";
}

// On success useRules returns the catalog's version and replaces vendors in catalog order. Paths
// are never read from the catalog: a catalog vendor takes the paths of the built-in rule with
// exactly its name. So "jamf pro" and the shorter "Jamf" get none, while the exact name gets the
// built-in paths.
TEST(UseRules, ReplacesVendorsAndPolicyButKeepsBuiltInPathsByExactName) {
  Rules rules = builtIn();
  const auto version = useRules(
      rules, catalog(R"([{"name":"Jamf","ids":["com.jamf"]},{"name":"Munki"},)"
                     R"({"name":"Jamf Pro","ids":["com.jamf.pro"],"teams":["483DWKW443"]},)"
                     R"({"name":"jamf pro"}])"));
  ASSERT_EQ(version, std::optional<std::string>("1.12.3"));
  EXPECT_EQ(vendorNames(rules),
            (std::vector<std::string>{"Jamf", "Munki", "Jamf Pro", "jamf pro"}));
  EXPECT_TRUE(rules.vendors[0].paths.empty());
  EXPECT_EQ(rules.vendors[1].paths,
            std::vector<std::string>{"/usr/local/munki/managedsoftwareupdate"});
  // Ids and teams come from the catalog entry and replace the built-in ones. Only paths are
  // carried over.
  EXPECT_EQ(rules.vendors[2],
            (VendorRule{"Jamf Pro",
                        {"com.jamf.pro"},
                        {},
                        {"/usr/local/jamf/bin/jamf", "/Library/Application Support/JAMF"},
                        {"483DWKW443"}}));
  EXPECT_TRUE(rules.vendors[3].paths.empty());
  // Nothing of the built-in policy survives.
  EXPECT_EQ(rules.policy,
            (ClassificationRules{{{"Camera", 1}}, {{"com.example.only", "mdm"}}, {}, {}, {}, {}}));
  // signedApps is not part of a catalog, so it keeps the built-in table.
  EXPECT_EQ(rules.signedApps, builtIn().signedApps);
}

TEST(UseRules, LeavesTheRulesUntouchedWhenTheCatalogIsIncompatible) {
  // Each payload is refused: a vendor carrying paths, two vendors with the same exact name,
  // version "2.0.0", bytes after the object, or an empty vendor list. Names that differ only in
  // case are accepted, as the previous test shows.
  const std::vector<std::string> payloads = {
      catalog(R"([{"name":"Jamf Pro","paths":["/tmp/evil"]}])"),
      catalog(R"([{"name":"A"},{"name":"A"}])"),
      catalog(R"([{"name":"A"}])", "2.0.0"),
      catalog(R"([{"name":"A"}])") + "{}",
      catalog(R"([])"),
  };
  for (const auto& payload : payloads) {
    // A fresh copy per payload ensures each check sees the built-in tables, whatever an earlier
    // call did.
    Rules rules = builtIn();
    EXPECT_FALSE(useRules(rules, payload).has_value()) << payload;
    EXPECT_EQ(rules.vendors, builtIn().vendors) << payload;
    EXPECT_EQ(rules.policy, builtIn().policy) << payload;
  }
}

}  // namespace
}  // namespace zorvan::worker
