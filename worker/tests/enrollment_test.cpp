#include "worker/coreworker/audit/profiles/enrollment.h"

#include <gtest/gtest.h>

#include "worker/coreworker/audit/model/text.h"
#include "worker/tests/fake_runner.h"
#include "worker/tests/fixture_reader.h"

namespace zorvan::worker {
namespace {

using Counters = std::map<std::string, std::int64_t>;

const Finding* rowOfKind(const Probe& probe, const std::string& kind) {
  for (const Finding& row : probe.rows) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

Probe parse(const std::string& text) {
  Probe probe;
  probe.source = "enrollment";
  enrollment(probe, text);
  return probe;
}

TEST(EnrollmentProbe, ReadsStatusText) {
  struct Case {
    std::string text;
    Status status;
    std::string enrollment;  // "" when no row
    std::string dep;         // "" when no row
    std::string serverHost;
    std::string organization;
    std::string vendor;
    Counters counters;
  };
  const std::vector<Case> cases = {
      {"Enrolled via DEP: No\nMDM enrollment: Yes (User Approved)\n",
       Status::ok,
       "yes",
       "no",
       "",
       "",
       "",
       {{"user_approved", 1}}},
      {fixture("enrollment/status-ade-jamf.txt"),
       Status::ok,
       "yes",
       "yes",
       "acme.jamfcloud.com",
       "",
       "Jamf Pro",
       {{"user_approved", 1}, {"mdm_host_visible", 1}, {"mdm_vendor_visible", 1}}},
      {fixture("enrollment/status-not-enrolled.txt"), Status::ok, "no", "no", "", "", "", {}},
      {"Enrolled via Automated Device Enrollment: yes\r\nMDM enrollment: YES\r\n"
       "MDM server URL: https://i.manage.microsoft.com/DeviceGatewayProxy/ios/MDM\r\n"
       "Organization name: Contoso\r\n",
       Status::ok,
       "yes",
       "yes",
       "i.manage.microsoft.com",
       "Contoso",
       "Microsoft Intune",
       {{"mdm_host_visible", 1}, {"mdm_org_visible", 1}, {"mdm_vendor_visible", 1}}},
      {"MDM enrollment: Yes\nMDM server: 192.168.7.20\n",
       Status::ok,
       "yes",
       "",
       "192.168.7.20",
       "",
       "",
       {{"mdm_host_visible", 1}}},
      {"MDM enrollment: Yes\nMDM server: https://[fd00:0:0:0::5]:8443/mdm\n",
       Status::ok,
       "yes",
       "",
       "fd00::5",
       "",
       "",
       {{"mdm_host_visible", 1}}},
      {"MDM enrollment: Yes\nMDM server: http://mdm.example.com/mdm\n",
       Status::ok,
       "yes",
       "",
       "",
       "",
       "",
       {{"mdm_host_unreadable", 1}}},
      {"MDM enrollment: Yes\nOrganization: N/A\nMDM organization: it@acme.example\n",
       Status::ok,
       "yes",
       "",
       "",
       "",
       "",
       {}},
      // The server of a Mac that is not enrolled is not shown.
      {"MDM enrollment: No\nMDM server: https://acme.jamfcloud.com\n",
       Status::ok,
       "no",
       "",
       "",
       "",
       "",
       {}},
      {"MDM enrollment: Yes\nMDM server: https://a.example.com\nMDM server: https://b.example.com\n"
       "Organization: Acme\n",
       Status::ok,
       "yes",
       "",
       "",
       "Acme",
       "",
       {{"mdm_identity_conflict", 1}, {"mdm_org_visible", 1}}},
      {"MDM enrollment: Yes\nMDM enrollment: No\n",
       Status::format,
       "unknown",
       "",
       "",
       "",
       "",
       {{"enrollment_conflict", 1}}},
      {"MDM enrollment: Pending\n", Status::format, "unknown", "", "", "", "", {}},
      {"Enrolled via DEP: Yes\n", Status::format, "", "yes", "", "", "", {}},
      {"", Status::format, "", "", "", "", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Probe probe = parse(c.text);
    EXPECT_EQ(probe.status, c.status);
    EXPECT_EQ(probe.errors, c.status == Status::ok ? 0 : 1);
    EXPECT_EQ(probe.counters, c.counters);
    const Finding* enrollmentRow = rowOfKind(probe, "enrollment");
    const Finding* depRow = rowOfKind(probe, "dep");
    ASSERT_EQ(enrollmentRow != nullptr, !c.enrollment.empty());
    ASSERT_EQ(depRow != nullptr, !c.dep.empty());
    if (depRow != nullptr) {
      EXPECT_EQ(depRow->state, c.dep);
      EXPECT_EQ(depRow->risk, c.dep == "yes" ? 1 : 0);
      EXPECT_EQ(depRow->category, "profiles");
    }
    if (enrollmentRow == nullptr) continue;
    EXPECT_EQ(enrollmentRow->state, c.enrollment);
    EXPECT_EQ(enrollmentRow->risk, c.enrollment == "yes" ? 1 : 0);
    EXPECT_EQ(enrollmentRow->serverHost, c.serverHost);
    EXPECT_EQ(enrollmentRow->organization, c.organization);
    EXPECT_EQ(enrollmentRow->vendor, c.vendor);
    EXPECT_EQ(enrollmentRow->id,
              digest(std::string("enrollment\0profiles\0enrollment\0enrollment", 41)));
  }
}

TEST(EnrollmentProbe, AddsDepRowBeforeEnrollmentRow) {
  const Probe probe = parse("MDM enrollment: Yes\nEnrolled via DEP: Yes\n");
  ASSERT_EQ(probe.rows.size(), 2u);
  EXPECT_EQ(probe.rows[0].kind, "dep");
  EXPECT_EQ(probe.rows[1].kind, "enrollment");
}

TEST(EnrollmentProbe, RevisionOnlyWithIdentityAndChangesWithIt) {
  const Probe bare = parse("MDM enrollment: Yes\n");
  ASSERT_EQ(bare.rows.size(), 1u);
  EXPECT_TRUE(bare.rows[0].revision.empty());

  const auto revision = [](const std::string& text) { return parse(text).rows.at(0).revision; };
  const std::string base = revision("MDM enrollment: Yes\nMDM server: mdm.example.com\n");
  EXPECT_EQ(base.size(), 32u);
  EXPECT_EQ(base, revision("MDM enrollment: Yes\nMDM server: https://MDM.example.com/x\n"));
  EXPECT_NE(base, revision("MDM enrollment: Yes\nMDM server: mdm2.example.com\n"));
  EXPECT_NE(base, revision("MDM enrollment: Yes\nMDM server: mdm.example.com\nOrganization: A\n"));
}

TEST(EnrollmentProbe, LeavesAFailedCommandWithoutRows) {
  Probe probe;
  probe.status = Status::denied;
  enrollment(probe, "MDM enrollment: Yes\n");
  EXPECT_TRUE(probe.rows.empty());
  EXPECT_EQ(probe.status, Status::denied);
}

const std::vector<std::string> kStatusArgs = {"status", "-type", "enrollment"};
const std::vector<std::string> kCachedArgs = {"show",    "-type",   "enrollment",
                                              "-cached", "-output", "stdout-xml"};

struct ProbeRun {
  Probe probe;
  std::vector<FakeRunner::Call> calls;
};

ProbeRun runProbe(FakeRunner& runner) {
  const Rules rules = *builtInRules();
  Host host;
  host.runner = &runner;
  ScanContext context{host, rules, Deadline::in(std::chrono::seconds(25)), std::nullopt};
  ProbeRun run;
  run.probe.source = "enrollment";
  probeEnrollment(run.probe, context);
  run.calls = runner.calls();
  return run;
}

TEST(EnrollmentProbe, FillsTheOrganizationFromTheCachedRecordInEitherForm) {
  for (const std::string file :
       {"enrollment/cached-enrollment.xml", "enrollment/cached-enrollment-listing.txt"}) {
    SCOPED_TRACE(file);
    FakeRunner runner;
    const std::string status = fixture("enrollment/status-ade-jamf.txt");
    runner.on("/usr/bin/profiles", kStatusArgs, FakeRunner::ok(status));
    runner.on("/usr/bin/profiles", kCachedArgs, FakeRunner::ok(fixture(file)));
    const ProbeRun run = runProbe(runner);

    ASSERT_EQ(run.calls.size(), 2u);
    EXPECT_EQ(run.calls[1].limit, std::chrono::seconds(4));
    const Finding* row = rowOfKind(run.probe, "enrollment");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->organization, "Acme Corporation");
    EXPECT_EQ(row->serverHost, "acme.jamfcloud.com");
    EXPECT_EQ(run.probe.counters.at("ade_cache_org"), 1);
    EXPECT_EQ(run.probe.counters.at("mdm_org_visible"), 1);
    EXPECT_EQ(run.probe.counters.at("ade_cache_exit"), 0);
    EXPECT_TRUE(run.probe.counters.contains("ade_cache_ms"));
    // The cached read is bookkept apart from the status command.
    EXPECT_EQ(run.probe.status, Status::ok);
    EXPECT_EQ(run.probe.read, 1);
    EXPECT_EQ(run.probe.bytes, static_cast<std::int64_t>(status.size()));
    // The revision was made from what the status text showed.
    EXPECT_EQ(row->revision, digest(std::string("\0acme.jamfcloud.com", 19)));
  }
}

TEST(EnrollmentProbe, CountsAnUnavailableCachedRecord) {
  struct Case {
    std::string name;
    RunResult cached;
    std::int64_t exit;
  };
  const std::vector<Case> cases = {
      {"command fails", FakeRunner::failed(Status::error, 1), 1},
      {"unreadable output", FakeRunner::ok("garbage without structure"), 0},
      {"two organisations",
       FakeRunner::ok(R"({"OrganizationName":"Acme","Nested":{"OrganizationName":"Other"}})"), 0},
      {"placeholder organisation", FakeRunner::ok(R"json({"OrganizationName":"(null)"})json"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRunner runner;
    runner.on("/usr/bin/profiles", kStatusArgs,
              FakeRunner::ok(fixture("enrollment/status-ade-jamf.txt")));
    runner.on("/usr/bin/profiles", kCachedArgs, c.cached);
    const ProbeRun run = runProbe(runner);
    EXPECT_EQ(run.probe.counters.at("ade_cache_unavailable"), 1);
    EXPECT_EQ(run.probe.counters.at("ade_cache_exit"), c.exit);
    EXPECT_EQ(run.probe.status, Status::ok);
    EXPECT_EQ(run.probe.errors, 0);
    EXPECT_TRUE(rowOfKind(run.probe, "enrollment")->organization.empty());
  }
}

TEST(EnrollmentProbe, ConsultsTheCachedRecordOnlyForAutomatedEnrollmentWithoutOrganization) {
  const std::vector<std::string> texts = {
      "Enrolled via DEP: No\nMDM enrollment: Yes\n",
      "Enrolled via DEP: Yes\nMDM enrollment: Yes\nOrganization: Acme\n",
      "Enrolled via DEP: Yes\nMDM enrollment: No\n",
      "Enrolled via DEP: Yes\nMDM enrollment: maybe\n",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    FakeRunner runner;
    runner.on("/usr/bin/profiles", kStatusArgs, FakeRunner::ok(text));
    const ProbeRun run = runProbe(runner);
    EXPECT_EQ(run.calls.size(), 1u);
    EXPECT_FALSE(run.probe.counters.contains("ade_cache_ms"));
  }
}

TEST(EnrollmentProbe, ReportsAFailedStatusCommand) {
  FakeRunner runner;
  runner.on("/usr/bin/profiles", kStatusArgs, FakeRunner::failed(Status::denied, 1));
  const ProbeRun run = runProbe(runner);
  EXPECT_EQ(run.probe.status, Status::denied);
  EXPECT_EQ(run.probe.exit, 1);
  EXPECT_EQ(run.probe.errors, 1);
  EXPECT_EQ(run.probe.counters, (Counters{{"cmd_denied", 1}}));
  EXPECT_TRUE(run.probe.rows.empty());
}

}  // namespace
}  // namespace zorvan::worker
