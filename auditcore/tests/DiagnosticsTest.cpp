#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "auditcore/Diagnostics.h"
#include "auditcore/DiagnosticsLog.h"
#include "auditcore/Report.h"
#include "auditcore/tests/CatalogTestSupport.h"
#include "auditcore/tests/ReportFixture.h"
#include "contracts/Product.h"

namespace zorvan::auditcore {
namespace {

using testing::kFixtureInstallation;
using testing::kFixtureNow;
using testing::TempFolder;
using testing::writeFile;

DiagnosticsFacts facts() { return {"9.8.7", 42, "arm64", "14.5.0", kFixtureNow}; }

std::string eventLine(const std::string& code, std::int64_t time,
                      const std::string& metrics = R"({"run":7})") {
  return R"({"code":")" + code + R"(","metrics":)" + metrics + R"(,"time":)" +
         std::to_string(time) + "}";
}

// The same event padded with white space inside the object to exactly `size` bytes.
std::string paddedLine(const std::string& line, std::size_t size) {
  return "{" + std::string(size - line.size(), ' ') + line.substr(1);
}

std::vector<std::string> codesAndTimes(const std::vector<DiagnosticsEntry>& entries) {
  std::vector<std::string> out;
  for (const DiagnosticsEntry& entry : entries) {
    out.push_back(entry.code + "@" + std::to_string(entry.time));
  }
  return out;
}

std::vector<std::string> keysOf(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(Diagnostics, DocumentHasElevenSortedKeysWithoutAnyLogFile) {
  const TempFolder folder;
  const auto input = testing::loadReportInput();
  const std::string bytes = Diagnostics::make(input.snapshot, input.events, kFixtureInstallation,
                                              true, folder.path() / "absent", facts());
  EXPECT_EQ(bytes.find('\n'), std::string::npos);
  EXPECT_EQ(bytes.find(": "), std::string::npos);

  const auto document = nlohmann::ordered_json::parse(bytes);
  EXPECT_EQ(keysOf(document),
            (std::vector<std::string>{"architecture", "build", "created", "deep", "events", "macOS",
                                      "management", "report", "rules", "schema", "version"}));
  EXPECT_EQ(document.at("architecture"), "arm64");
  EXPECT_EQ(document.at("build"), 42);
  EXPECT_EQ(document.at("created"), "2024-05-12T00:00:00Z");
  EXPECT_EQ(document.at("deep"), true);
  EXPECT_EQ(document.at("events"), nlohmann::ordered_json::array());
  EXPECT_EQ(document.at("macOS"), "14.5.0");
  EXPECT_EQ(document.at("rules"), "2024.05.1");
  EXPECT_EQ(document.at("schema"), 1);
  EXPECT_EQ(document.at("version"), "9.8.7");
  EXPECT_EQ(keysOf(document.at("management")),
            (std::vector<std::string>{"host_visible", "identity_ambiguous", "organization_visible",
                                      "platform_visible"}));
  EXPECT_EQ(document.at("management").at("organization_visible"), 1);
  EXPECT_EQ(document.at("management").at("identity_ambiguous"), 0);

  // The 30-day JSON report as a value, whatever window the caller's own exports use.
  const auto report = document.at("report");
  EXPECT_EQ(report.at("days"), 30);
  EXPECT_EQ(nlohmann::json(report),
            nlohmann::json::parse(Report::make(input.snapshot, input.events, 30, false,
                                               kFixtureInstallation, {"9.8.7", kFixtureNow})));
  EXPECT_EQ(keysOf(report.at("probes").at(0)),
            (std::vector<std::string>{"metrics", "source", "status"}));
}

TEST(Diagnostics, ReadsGenerationsOldestFirstSkippingLinksAndOversizedFiles) {
  const TempFolder root;
  const auto logs = root.path() / "logs";
  const std::string repeated = eventLine("app.stop", 20);
  writeFile(logs / "events.log.4", eventLine("app.start", 10) + "\n");
  writeFile(logs / "events.log.3", repeated + "\n\n");

  // One byte over the limit: skipped whole, although every line in it is fine.
  const std::string dropped = eventLine("scan.end", 30) + "\n";
  writeFile(
      logs / "events.log.2",
      dropped + std::string(kDiagnosticsMaxFileBytes + 1 - 2 * dropped.size(), '\n') + dropped);
  // Exactly at the limit: read to its last line.
  const std::string last = eventLine("app.wake", 40);
  const std::string head = repeated + "\n";
  writeFile(logs / "events.log.1",
            head + std::string(kDiagnosticsMaxFileBytes - head.size() - last.size() - 1, ' ') +
                "\n" + last);
  ASSERT_EQ(std::filesystem::file_size(logs / "events.log.1"), kDiagnosticsMaxFileBytes);
  ASSERT_EQ(std::filesystem::file_size(logs / "events.log.2"), kDiagnosticsMaxFileBytes + 1);

  // A link in place of the current file is not followed.
  writeFile(root.path() / "elsewhere.log", eventLine("app.panel", 50) + "\n");
  std::filesystem::create_symlink(root.path() / "elsewhere.log", logs / "events.log");

  EXPECT_EQ(
      codesAndTimes(readEventLog(logs)),
      (std::vector<std::string>{"app.start@10", "app.stop@20", "app.stop@20", "app.wake@40"}));

  const auto document = nlohmann::json::parse(
      Diagnostics::make(Snapshot(), {}, kFixtureInstallation, false, logs, facts()));
  ASSERT_EQ(document.at("events").size(), 4u);
  EXPECT_EQ(document.at("events").at(0),
            nlohmann::json::parse(R"({"code":"app.start","metrics":{"run":7},"time":10})"));
}

TEST(Diagnostics, LinesUpTo8192BytesAreRead) {
  const TempFolder logs;
  const std::string fits = paddedLine(eventLine("app.start", 1), kDiagnosticsMaxLineBytes);
  const std::string tooLong = paddedLine(eventLine("app.start", 2), kDiagnosticsMaxLineBytes + 1);
  ASSERT_EQ(fits.size(), 8192u);
  ASSERT_EQ(tooLong.size(), 8193u);
  writeFile(logs.path() / "events.log", fits + "\n" + tooLong + "\n" + eventLine("app.stop", 3));
  EXPECT_EQ(codesAndTimes(readEventLog(logs.path())),
            (std::vector<std::string>{"app.start@1", "app.stop@3"}));
}

TEST(Diagnostics, KeepsOnlyAllowListedEventsAndMetrics) {
  const TempFolder logs;
  const std::vector<std::string> lines = {
      eventLine("app.start", 1, R"({"run":7,"private_thing":3,"rows":2})"),
      eventLine("user.typed_secret", 2),
      eventLine("scan.begin.manual", 3),
      eventLine("scan.begin.nightly", 4),
      eventLine("probe.systemtcc.ok", 5,
                R"({"svc_screencapture":1,"svc_ScreenCapture":1,"state_allow":2,)"
                R"("kind_launchagent":1,"kind_launchAgent":1,"mdm_host_visible":1,"run":7})"),
      eventLine("probe.systemTCC.ok", 6),
      R"({"code":"app.stop","metrics":{},"time":1.5})",
      R"({"code":"app.stop","metrics":{},"time":"8"})",
      R"({"code":"app.stop","metrics":{"run":1.5},"time":9})",
      R"({"code":"app.stop","time":10})",
      R"({"code":"app.stop","metrics":{},"time":18446744073709551615})",
      R"(["app.stop"])",
      R"({"code":"app.stop","metrics":{},"time":11)",
      R"({"code":"app.wake","extra":"ignored","metrics":{},"time":12})",
  };
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  writeFile(logs.path() / "events.log", bytes);

  const std::vector<DiagnosticsEntry> entries = readEventLog(logs.path());
  EXPECT_EQ(codesAndTimes(entries),
            (std::vector<std::string>{"app.start@1", "scan.begin.manual@3", "probe.systemtcc.ok@5",
                                      "app.wake@12"}));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].metrics, (std::map<std::string, std::int64_t>{{"rows", 2}, {"run", 7}}));
  EXPECT_EQ(entries[2].metrics, (std::map<std::string, std::int64_t>{{"kind_launchagent", 1},
                                                                     {"mdm_host_visible", 1},
                                                                     {"run", 7},
                                                                     {"state_allow", 2},
                                                                     {"svc_screencapture", 1}}));
  EXPECT_TRUE(entries[3].metrics.empty());
}

TEST(Diagnostics, ReadsWhatTheEventLoggerWrites) {
  const TempFolder logs;
  std::int64_t run = 0;
  {
    contracts::AppLogger logger(
        logs.path(), [] { return std::int64_t{1715472000123}; }, [](std::string_view) {});
    run = logger.run();
    logger.event("scan.begin.periodic", {{"deep", 1}, {"secret_count", 4}});
    logger.event("scan.begin.someday", {});
    logger.flush();
  }
  const std::vector<DiagnosticsEntry> entries = readEventLog(logs.path());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0],
            (DiagnosticsEntry{1715472000123, "scan.begin.periodic", {{"deep", 1}, {"run", run}}}));
}

TEST(Diagnostics, EventNameFilter) {
  struct Case {
    const char* code;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"app.start", true},
      {"log.rotate", true},
      {"App.start", false},
      {"app.start.extra", false},
      {"scan.begin.manual", true},
      {"scan.begin.test", true},
      {"scan.begin.Manual", false},
      {"scan.begin", false},
      {"scan.begin.", false},
      {"scan.begin.manual.again", false},
      {"scan..begin.manual", true},
      {"probe.enrollment.ok", true},
      {"probe.systemtcc.denied", true},
      {"probe.systemTCC.denied", false},
      {"probe.fv.haspersonalrecoverykey.missing", true},
      {"probe.unified.partial", true},
      {"probe.enrollment.done", false},
      {"probe.enrollment.OK", false},
      {"probe.ok", false},
      {"probe.kexts.ok", false},
      {"probe.agentlogs.limit", true},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isAllowedEventCode(c.code), c.allowed) << c.code;
}

TEST(Diagnostics, MetricKeyFilter) {
  struct Case {
    const char* key;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"run", true},
      {"profile_baseline_held", true},
      {"organization_visible", true},
      {"supplement_failed", true},  // a probe counter
      {"state_unconfirmed", true},
      {"state_Unconfirmed", false},
      {"kind_hasinstitutionalrecoverykey", true},
      {"kind_gatewayca", true},
      {"kind_gatewayCA", false},
      {"svc_systempolicyallfiles", true},
      {"svc_camera", true},
      {"svc_", false},
      {"risk_4", false},
      {"name", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isAllowedMetricKey(c.key), c.allowed) << c.key;
}

TEST(Diagnostics, SystemVersionHasThreeNumbers) {
  struct Case {
    const char* release;
    const char* version;
  };
  const std::vector<Case> cases = {
      {"6.1.0-18-amd64", "6.1.0"}, {"5.15", "5.15.0"}, {"14.5", "14.5.0"}, {"6.1.0.4", "6.1.0"},
      {"6.8.12+deb", "6.8.12"},    {"", "0.0.0"},      {"linux", "0.0.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Diagnostics::systemVersion(c.release), c.version);
}

TEST(Diagnostics, ProductionFactsComeFromTheProductAndTheRunningSystem) {
  const TempFolder logs;
  const auto document = nlohmann::json::parse(
      Diagnostics::make(Snapshot(), {}, kFixtureInstallation, false, logs.path()));
  EXPECT_EQ(document.at("version"), contracts::Product::version());
  EXPECT_EQ(document.at("build"), contracts::Product::build());
  EXPECT_EQ(document.at("architecture"), contracts::Product::architecture());
  const std::string system = document.at("macOS");
  EXPECT_EQ(std::count(system.begin(), system.end(), '.'), 2) << system;
  EXPECT_EQ(document.at("created").get<std::string>().size(), 20u);
}

TEST(ExportedDocuments, NeverCarryFreeTextOfFindings) {
  const auto input = testing::loadReportInput();
  const TempFolder logs;
  writeFile(logs.path() / "events.log",
            eventLine("management.resolved", 1, R"({"organization_visible":1,"run":7})") + "\n");

  const std::vector<std::pair<const char*, std::string>> documents = {
      {"markdown", Report::make(input.snapshot, input.events, 3650, true, kFixtureInstallation,
                                {"9.8.7", kFixtureNow})},
      {"json", Report::make(input.snapshot, input.events, 3650, false, kFixtureInstallation,
                            {"9.8.7", kFixtureNow})},
      {"diagnostics", Diagnostics::make(input.snapshot, input.events, kFixtureInstallation, true,
                                        logs.path(), facts())},
  };
  // Every name, host, organisation, vendor, subject, info, origin, team and reference text of the
  // fixture contains "planted"; the installation identifier must stay out as well.
  for (const auto& [label, bytes] : documents) {
    SCOPED_TRACE(label);
    std::string lower = bytes;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(lower.find("planted"), std::string::npos) << bytes;
    EXPECT_EQ(lower.find("6f1d2c3b"), std::string::npos);
    EXPECT_NE(bytes.find(Report::pseudonym(kFixtureInstallation)), std::string::npos);
  }
}

}  // namespace
}  // namespace zorvan::auditcore
