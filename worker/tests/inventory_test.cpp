#include "worker/coreworker/audit/profile_sources/inventory.h"

#include <gtest/gtest.h>

#include "worker/coreworker/audit/model/decode.h"
#include "worker/tests/fake_runner.h"
#include "worker/tests/fixture_reader.h"

namespace zorvan::worker {
namespace {

using Counters = std::map<std::string, std::int64_t>;

const std::vector<std::string> kProfilesArgs = {"show", "-type", "configuration", "-output",
                                                "stdout-xml"};
const std::vector<std::string> kReportArgs = {"SPConfigurationProfileDataType", "-xml"};

const std::string kUserOnly = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>alice</key><array><dict>
<key>ProfileDisplayName</key><string>Wi-Fi</string>
<key>ProfileIdentifier</key><string>com.acme.wifi</string>
<key>ProfileUUID</key><string>A1B2C3D4-0000-4000-8000-000000000004</string>
<key>ProfileItems</key><array><dict>
<key>PayloadType</key><string>com.apple.wifi.managed</string>
<key>PayloadUUID</key><string>F1F1F1F1-3333-4444-8555-666677778888</string>
</dict></array></dict></array></dict></plist>)";

const std::string kNoProfiles = "There are no configuration profiles installed\n";

struct InventoryRun {
  Probe probe;
  std::vector<FakeRunner::Call> calls;
};

InventoryRun inventory(const RunResult& profiles, const std::optional<RunResult>& report) {
  static const Rules rules = *builtInRules();
  FakeRunner runner;
  runner.on("/usr/bin/profiles", kProfilesArgs, profiles);
  if (report) runner.on("/usr/sbin/system_profiler", kReportArgs, *report);
  Host host;
  host.runner = &runner;
  ScanContext context{host, rules, Deadline::in(std::chrono::seconds(25)), std::nullopt};
  InventoryRun run;
  run.probe.source = "profiles";
  profileInventory(run.probe, context);
  run.calls = runner.calls();
  return run;
}

std::size_t rowsOfKind(const Probe& probe, const std::string& kind) {
  return static_cast<std::size_t>(std::count_if(probe.rows.begin(), probe.rows.end(),
                                                [&](const Finding& r) { return r.kind == kind; }));
}

TEST(ProfileInventory, DeviceProfilesFromTheProfilesToolAreNeverSupplemented) {
  const InventoryRun run =
      inventory(FakeRunner::ok(fixture("profiles/show-device-mdm-filevault-pppc.plist")),
                FakeRunner::ok(fixture("profiles/system-profiler-configuration.xml")));
  ASSERT_EQ(run.calls.size(), 1u);
  EXPECT_EQ(run.probe.status, Status::ok);
  EXPECT_EQ(rowsOfKind(run.probe, "profile"), 4u);
  EXPECT_EQ(run.probe.read, 1);
  EXPECT_FALSE(run.probe.counters.contains("supplement_ms"));
}

TEST(ProfileInventory, NoProfilesAnywhereIsAnEmptyOkRecord) {
  const std::string report = fixture("profiles/system-profiler-empty.xml");
  const InventoryRun run = inventory(FakeRunner::ok(kNoProfiles), FakeRunner::ok(report));
  EXPECT_EQ(run.probe.status, Status::ok);
  EXPECT_TRUE(run.probe.rows.empty());
  EXPECT_EQ(run.probe.read, 2);
  EXPECT_EQ(run.probe.errors, 0);
  EXPECT_EQ(run.probe.bytes, static_cast<std::int64_t>(kNoProfiles.size() + report.size()));
  ASSERT_EQ(run.calls.size(), 2u);
  EXPECT_EQ(run.calls[1].limit, std::chrono::seconds(8));
  EXPECT_EQ(run.probe.counters.at("supplement_exit"), 0);
  EXPECT_TRUE(run.probe.counters.contains("supplement_ms"));
}

TEST(ProfileInventory, TakesProfilesFromTheSystemReport) {
  const InventoryRun run =
      inventory(FakeRunner::ok(kNoProfiles),
                FakeRunner::ok(fixture("profiles/system-profiler-configuration.xml")));
  EXPECT_EQ(run.probe.status, Status::ok);
  EXPECT_EQ(run.probe.counters.at("supplement_added"), 3);
  EXPECT_EQ(run.probe.counters.at("scope_device"), 1);
  EXPECT_EQ(run.probe.counters.at("scope_unknown"), 1);
  EXPECT_EQ(rowsOfKind(run.probe, "profile"), 3u);

  // The payload settings printed as text still give the identity, rights and permissions.
  const auto mdm = std::find_if(run.probe.rows.begin(), run.probe.rows.end(),
                                [](const Finding& r) { return r.kind == "mdm"; });
  ASSERT_NE(mdm, run.probe.rows.end());
  EXPECT_EQ(mdm->serverHost, "acme.jamfcloud.com");
  EXPECT_EQ(mdm->organization, "Acme Corporation");
  for (const Finding& row : run.probe.rows) {
    if (row.kind == "deviceLock" || row.kind == "eraseDevice") {
      EXPECT_EQ(row.state, "configured");
    }
    if (row.kind == "profile" && row.name == "MDM Profile") {
      EXPECT_EQ(row.state, "locked");
    }
    if (row.kind == "permission") {
      EXPECT_EQ(row.state, "allow");
      EXPECT_EQ(row.vendor, "CrowdStrike Falcon");
      EXPECT_EQ(row.origin, "Privacy");
    }
  }
  EXPECT_EQ(rowsOfKind(run.probe, "permission"), 1u);
  EXPECT_EQ(rowsOfKind(run.probe, "payload"), 1u);  // the unreadable one
}

TEST(ProfileInventory, MergesByIdentifierWithoutRegardToLetterCase) {
  const InventoryRun run =
      inventory(FakeRunner::ok(kUserOnly),
                FakeRunner::ok(fixture("profiles/system-profiler-configuration.xml")));
  EXPECT_EQ(run.probe.status, Status::ok);
  EXPECT_EQ(run.probe.counters.at("supplement_duplicates"), 1);
  EXPECT_EQ(run.probe.counters.at("supplement_added"), 2);
  EXPECT_EQ(run.probe.counters.at("scope_user"), 1);
  EXPECT_EQ(run.probe.counters.at("scope_device"), 1);
  EXPECT_FALSE(run.probe.counters.contains("scope_unknown"));
  EXPECT_EQ(rowsOfKind(run.probe, "profile"), 3u);
}

TEST(ProfileInventory, ReportsHowTheTwoSourcesFared) {
  struct Case {
    std::string name;
    RunResult profiles;
    std::optional<RunResult> report;
    Status status;
    std::size_t profileRows;
    std::int64_t errors;
    Counters counters;  // checked as a subset
  };
  const RunResult reportOk = FakeRunner::ok(fixture("profiles/system-profiler-configuration.xml"));
  const std::vector<Case> cases = {
      {"profiles tool fails, report works",
       FakeRunner::failed(Status::error, 1),
       reportOk,
       Status::partial,
       3,
       1,
       {{"primary_failed", 1}, {"cmd_error", 1}}},
      {"only user profiles, report missing",
       FakeRunner::ok(kUserOnly),
       std::nullopt,
       Status::partial,
       1,
       1,
       {{"supplement_failed", 1}, {"supplement_exit", -1}}},
      {"only user profiles, report refused",
       FakeRunner::ok(kUserOnly),
       FakeRunner::failed(Status::denied, 1),
       Status::partial,
       1,
       1,
       {{"supplement_failed", 1}, {"read_denied", 1}}},
      {"only user profiles, report unreadable",
       FakeRunner::ok(kUserOnly),
       FakeRunner::ok("<plist version=\"1.0\"><array/></plist>"),
       Status::partial,
       1,
       1,
       {{"supplement_failed", 1}, {"decode_failed", 1}}},
      {"both fail",
       FakeRunner::failed(Status::timeout, -1),
       FakeRunner::failed(Status::error, 2),
       Status::timeout,
       0,
       1,
       {{"supplement_failed", 1}, {"cmd_timeout", 1}}},
      {"garbage, report works",
       FakeRunner::ok("Profiles: something odd"),
       reportOk,
       Status::partial,
       3,
       1,
       {{"primary_failed", 1}}},
      {"garbage, report fails",
       FakeRunner::ok("Profiles: something odd"),
       std::nullopt,
       Status::format,
       0,
       1,
       {{"supplement_failed", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const InventoryRun run = inventory(c.profiles, c.report);
    EXPECT_EQ(run.probe.status, c.status);
    EXPECT_EQ(rowsOfKind(run.probe, "profile"), c.profileRows);
    EXPECT_EQ(run.probe.errors, c.errors);
    for (const auto& [name, value] : c.counters) {
      EXPECT_EQ(run.probe.counters.contains(name) ? run.probe.counters.at(name) : 0, value) << name;
    }
  }
}

TEST(ProfileInventory, RecognisesTheNoProfilesMessage) {
  EXPECT_TRUE(noProfiles("There are no configuration profiles installed"));
  EXPECT_TRUE(noProfiles("\n  There are no configuration profiles installed in the system\n"));
  EXPECT_FALSE(noProfiles("<plist>There are no configuration profiles</plist>"));
  EXPECT_FALSE(noProfiles("bplist00There are no configuration profiles"));
  EXPECT_FALSE(noProfiles("profiles: There are no configuration profiles"));
  EXPECT_FALSE(noProfiles(""));
}

TEST(ProfileInventory, MergeReplacesAScopeThatIsNoList) {
  Probe probe;
  Dict target{{"_unverified", "junk"}, {"_computerlevel", Array{Dict{{"ProfileUUID", "AB"}}}}};
  const Dict supplement{
      {"_computerlevel", Array{Dict{{"ProfileUUID", "ab"}}, Dict{{"ProfileIdentifier", "p2"}}}},
      {"_unverified", Array{Dict{{"ProfileUUID", "u1"}}, Dict{{"_name", "no key"}}}}};
  mergeSystemProfiles(probe, target, supplement);
  EXPECT_EQ(target.at("_computerlevel").as<Array>()->size(), 2u);
  EXPECT_EQ(target.at("_unverified").as<Array>()->size(), 1u);
  EXPECT_EQ(probe.counters, (Counters{{"supplement_added", 2}, {"supplement_duplicates", 2}}));
}

}  // namespace
}  // namespace zorvan::worker
