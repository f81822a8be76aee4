#include "worker/coreworker/audit/profiles/privacy_services.h"

#include <gtest/gtest.h>

#include "protocol/Wire.h"
#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/text.h"
#include "worker/tests/fixture_reader.h"

namespace zorvan::worker {
namespace {

using Counters = std::map<std::string, std::int64_t>;

Dict document(std::string_view bytes) {
  auto decoded = decode(bytes);
  if (!decoded) throw std::runtime_error("test document does not decode");
  return *decoded;
}

// The privacy payload inside a published profile.
Dict privacyPayload(const std::string& sampleName) {
  const Dict profile = document(sample("profiles/" + sampleName));
  for (const Value& payload : *profile.at("PayloadContent").as<Array>()) {
    const Dict& dict = *payload.as<Dict>();
    if (str(dict, {"PayloadType"}) == "com.apple.TCC.configuration-profile-policy") return dict;
  }
  throw std::runtime_error("no privacy payload in " + sampleName);
}

struct Parsed {
  Probe probe;
  int added = 0;
};

Parsed parse(const Dict& dict, std::string_view origin = "origin") {
  static const Rules rules = *builtInRules();
  Parsed out;
  out.probe.source = "profiles";
  out.added = parseServices(out.probe, rules, dict, origin);
  return out;
}

const Finding& rowNamed(const Probe& probe, const std::string& name, const std::string& service) {
  for (const Finding& row : probe.rows) {
    if (row.name == name && row.info == service) return row;
  }
  throw std::runtime_error("no row " + name + " for " + service);
}

TEST(PrivacyServices, ReadsRulesOfPublishedPayloads) {
  struct Expect {
    std::string name;
    std::string service;
    std::string state;
    int risk;
    std::string vendor;
  };
  struct Case {
    std::string sample;
    int rows;
    std::vector<Expect> expect;
  };
  const std::vector<Case> cases = {
      {"intune-RemoteHelp-PPPC.mobileconfig",
       2,
       {{"com.microsoft.remotehelp", "Accessibility", "allow", 2, ""},
        {"com.microsoft.remotehelp", "ScreenCapture", "prompt", 0, ""}}},
      {"rtrouton-pppc-Jamf_All_Files_v1.mobileconfig",
       3,
       {{"com.jamf.management.Jamf", "SystemPolicyAllFiles", "allow", 3, "Jamf Pro"},
        {"jamfAgent", "SystemPolicyAllFiles", "allow", 3, ""}}},
      {"intune-IntuneAgent-SystemEvents-AppleEvents.mobileconfig",
       1,
       {{"com.microsoft.intuneMDMAgent \u2192 com.apple.systemevents", "AppleEvents", "allow", 2,
         "Microsoft Intune"}}},
      // Allowed as the integer 1 rather than a boolean.
      {"mdatp-combined-onboarding.mobileconfig",
       4,
       {{"com.microsoft.wdav", "SystemPolicyAllFiles", "allow", 3, "Microsoft Defender"},
        {"com.microsoft.dlp.daemon", "Accessibility", "allow", 2, "Microsoft Defender"}}},
      {"kandji-ChromeRemoteDesktop-PPPC-ScreenCapture.mobileconfig",
       4,
       {{"com.google.chromeremotedesktop.me2me-host", "ScreenCapture", "prompt", 0, ""},
        {"com.google.chromeremotedesktop.me2me-host", "Accessibility", "allow", 2, ""}}},
      // Every service, AppleEvents with four receivers.
      {"pppcutility-TestTCCUnsignedProfile-all-services.mobileconfig",
       43,
       {{"io.brackets.appshell \u2192 com.apple.finder", "AppleEvents", "allow", 2, ""},
        {"com.jamfsoftware.JamfAdmin \u2192 com.apple.finder", "AppleEvents", "allow", 2,
         "Jamf Pro"},
        {"com.jamfsoftware.JamfAdmin", "SystemPolicyAllFiles", "allow", 3, "Jamf Pro"},
        {"io.brackets.appshell", "ScreenCapture", "deny", 0, ""},
        {"io.brackets.appshell", "SystemPolicyRemovableVolumes", "allow", 1, ""}}},
      {"intune-Qualys-FullDiskAccess-CRLF.mobileconfig", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    const Parsed parsed = parse(privacyPayload(c.sample), "payload-key");
    EXPECT_EQ(parsed.added, c.rows);
    EXPECT_EQ(parsed.probe.rows.size(), static_cast<std::size_t>(c.rows));
    EXPECT_EQ(parsed.probe.status, Status::ok);
    EXPECT_EQ(parsed.probe.errors, 0);
    EXPECT_EQ(parsed.probe.counters.at("pppc_rules"), c.rows);
    EXPECT_EQ(parsed.probe.counters.at("services_containers"), 1);
    for (const auto& e : c.expect) {
      const Finding& row = rowNamed(parsed.probe, e.name, e.service);
      EXPECT_EQ(row.category, "privacy");
      EXPECT_EQ(row.kind, "permission");
      EXPECT_EQ(row.state, e.state) << e.name;
      EXPECT_EQ(row.risk, e.risk) << e.name;
      EXPECT_EQ(row.vendor, e.vendor) << e.name;
      EXPECT_EQ(row.subject.size(), 32u);
      EXPECT_EQ(row.revision.size(), 32u);
    }
  }
}

TEST(PrivacyServices, ReadsEveryShapeOfRule) {
  struct Case {
    std::string name;
    std::string json;
    std::vector<std::string> rows;  // "name|service|state|risk"
    Counters counters;
    std::int64_t errors;
  };
  const std::vector<Case> cases = {
      {"camera allow and prompt",
       R"({"Services":{"Camera":[{"Identifier":"com.a","Allowed":true}],
           "Microphone":[{"Identifier":"com.a","Authorization":"AllowStandardUserToSetSystemService"}]}})",
       {"com.a|Camera|unconfirmed|0", "com.a|Microphone|prompt|0"},
       {{"services_containers", 1}, {"pppc_rules", 2}},
       0},
      {"client from the code requirement",
       R"({"Services":{"PostEvent":[{"CodeRequirement":"identifier \"com.from.req\" and anchor apple","Allowed":false}]}})",
       {"com.from.req|PostEvent|deny|0"},
       {{"services_containers", 1}, {"pppc_rules", 1}},
       0},
      {"overrides file layout with prefixed services",
       R"({"/usr/libexec/sshd-keygen-wrapper":{"kTCCServiceSystemPolicyAllFiles":{"Allowed":1,"CodeRequirement":"identifier \"com.apple.sshd-keygen-wrapper\""}},
           "com.b.app":{"kTCCServiceAccessibility":true}})",
       {"sshd-keygen-wrapper|SystemPolicyAllFiles|allow|3", "com.b.app|Accessibility|allow|2"},
       {{"pppc_rules", 2}},
       0},
      {"clients mapped to decisions",
       R"({"Services":{"Accessibility":{"com.c.one":true,"com.c.two":{"Allowed":false},
           "com.c.three":[{"Allowed":true},"junk"],"com.c.four":"skipped"}}})",
       {"com.c.one|Accessibility|allow|2", "com.c.two|Accessibility|deny|0",
        "com.c.three|Accessibility|allow|2"},
       {{"services_containers", 1}, {"pppc_rules", 3}},
       0},
      {"decision from auth_value",
       R"({"Services":{"SystemPolicyDesktopFolder":[{"identifier":"com.d","auth_value":3},
           {"identifier":"com.e","auth_value":2},{"identifier":"com.f","auth_value":7}]}})",
       {"com.d|SystemPolicyDesktopFolder|limited|0", "com.e|SystemPolicyDesktopFolder|allow|2",
        "com.f|SystemPolicyDesktopFolder|unknown|0"},
       {{"services_containers", 1}, {"pppc_rules", 3}, {"pppc_unknown", 1}},
       0},
      {"an unweighted service still weighs 1 when allowed",
       R"({"Services":{"BluetoothAlways":[{"Identifier":"com.g","Allowed":true}]}})",
       {"com.g|BluetoothAlways|allow|1"},
       {{"services_containers", 1}, {"pppc_rules", 1}},
       0},
      {"incomplete rules",
       R"({"Services":{"Camera":[{"Allowed":true},"text"],"kTCCServiceBad Service":[{"Identifier":"com.h"}]}})",
       {},
       {{"services_containers", 1}, {"pppc_incomplete", 3}},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed parsed = parse(document(c.json));
    std::vector<std::string> rows;
    for (const Finding& row : parsed.probe.rows) {
      rows.push_back(row.name + "|" + row.info + "|" + row.state + "|" + std::to_string(row.risk));
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> expected = c.rows;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(parsed.probe.counters, c.counters);
    EXPECT_EQ(parsed.probe.errors, c.errors);
    EXPECT_EQ(parsed.added, static_cast<int>(c.rows.size()));
  }
}

TEST(PrivacyServices, KeepsOneRowPerRuleAndFlagsOverlappingDecisions) {
  const std::string rule =
      R"({"Identifier":"com.a","Allowed":true,"CodeRequirement":"identifier \"com.a\""})";
  const Parsed twice =
      parse(document(R"({"Services":{"Accessibility":[)" + rule + "," + rule + "]}}"));
  EXPECT_EQ(twice.added, 1);
  EXPECT_FALSE(twice.probe.counters.contains("pppc_overlapping"));

  const Parsed differing = parse(document(
      R"({"Services":{"Accessibility":[{"Identifier":"com.a","Allowed":true},{"Identifier":"com.a","Allowed":false}]}})"));
  ASSERT_EQ(differing.added, 2);
  EXPECT_EQ(differing.probe.counters.at("pppc_overlapping"), 1);
  EXPECT_NE(differing.probe.rows[0].id, differing.probe.rows[1].id);
  EXPECT_EQ(differing.probe.rows[0].subject, differing.probe.rows[1].subject);
}

TEST(PrivacyServices, RowKeyIsOriginAndSubject) {
  const Parsed parsed =
      parse(document(R"({"Services":{"Camera":[{"Identifier":"com.a","Allowed":false}]}})"), "P-1");
  ASSERT_EQ(parsed.probe.rows.size(), 1u);
  const std::string subject = subjectKey("com.a", "Camera", "");
  EXPECT_EQ(parsed.probe.rows[0].subject, subject);
  std::string identity = "profiles";
  identity += '\0';
  identity += "privacy";
  identity += '\0';
  identity += "permission";
  identity += '\0';
  identity += "P-1|" + subject;
  EXPECT_EQ(parsed.probe.rows[0].id, digest(identity));
  EXPECT_EQ(parsed.probe.rows[0].revision, digest("|"));
}

TEST(PrivacyServices, TeamFromQuotedOrBareRequirementNamesTheVendor) {
  for (const std::string requirement :
       {R"(anchor apple generic and certificate leaf[subject.OU] = \"X9E956P446\")",
        R"(anchor apple generic and certificate leaf[subject.OU]=X9E956P446)"}) {
    SCOPED_TRACE(requirement);
    const Parsed parsed = parse(document(
        R"({"Services":{"SystemPolicyAllFiles":[{"Identifier":"com.unknown.falcon","Allowed":true,"CodeRequirement":")" +
        requirement + R"("}]}})"));
    ASSERT_EQ(parsed.probe.rows.size(), 1u);
    EXPECT_EQ(parsed.probe.rows[0].vendor, "CrowdStrike Falcon");
  }
}

TEST(PrivacyServices, SubjectIgnoresTheUnusedReceiverAndReceiversOfOtherServices) {
  EXPECT_EQ(subjectKey("com.a", "AppleEvents", "UNUSED"), subjectKey("com.a", "AppleEvents", ""));
  EXPECT_NE(subjectKey("com.a", "AppleEvents", "com.b"), subjectKey("com.a", "AppleEvents", ""));
  EXPECT_EQ(subjectKey("com.a", "Camera", "com.b"), subjectKey("com.a", "Camera", ""));
  EXPECT_EQ(subjectKey("com.a", "Camera", ""), digest(std::string("com.a\0Camera\0", 13)));

  const Parsed parsed = parse(document(
      R"({"Services":{"AppleEvents":[{"Identifier":"com.a","Allowed":false,"AEReceiverIdentifier":"UNUSED"}]}})"));
  ASSERT_EQ(parsed.probe.rows.size(), 1u);
  EXPECT_EQ(parsed.probe.rows[0].subject, subjectKey("com.a", "AppleEvents", ""));
  EXPECT_EQ(parsed.probe.rows[0].name, "com.a");
}

TEST(PrivacyServices, StopsAtTheDepthAndRowCaps) {
  Dict deep{
      {"Services", Dict{{"Camera", Array{Dict{{"Identifier", "com.a"}, {"Allowed", false}}}}}}};
  for (int i = 0; i < 40; ++i) deep = Dict{{"Wrapper", deep}};
  const Parsed tooDeep = parse(deep);
  EXPECT_EQ(tooDeep.probe.status, Status::limit);
  EXPECT_EQ(tooDeep.added, 0);

  Dict clients;
  for (int i = 0; i < 3200; ++i) clients.emplace("com.client" + std::to_string(i), true);
  const Parsed many = parse(Dict{{"Services", Dict{{"Accessibility", clients}}}});
  EXPECT_EQ(many.probe.status, Status::limit);
  EXPECT_EQ(many.added, static_cast<int>(protocol::kMaxRows) + 1);
}

}  // namespace
}  // namespace zorvan::worker
