#include "worker/coreworker/audit/system/extensions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "worker/coreworker/audit/model/text.h"
#include "worker/tests/fake_runner.h"
#include "worker/tests/temp_dir.h"

namespace zorvan::worker {
namespace {

const std::string kListing = "/usr/bin/systemextensionsctl";

struct Machine {
  TempDir root;
  FakeRunner runner;
  Host host;
  Rules rules = *builtInRules();
  Machine() {
    host.root = root.path();
    host.runner = &runner;
    std::filesystem::create_directories(root / "Library/SystemExtensions");
  }
  void database(const std::string& bytes) const {
    root.write("Library/SystemExtensions/db.plist", bytes);
  }
  Probe run() const {
    Probe probe;
    probe.source = "extensions";
    probeExtensions(probe, ScanContext{host, rules, Deadline::in(std::chrono::seconds(25)), {}});
    return probe;
  }
};

std::string entryXml(const std::string& identifier, const std::string& team,
                     const std::string& category, const std::string& state) {
  return "<dict><key>identifier</key><string>" + identifier + "</string><key>teamID</key><string>" +
         team + "</string><key>categories</key><array><string>" + category +
         "</string></array><key>state</key><string>" + state + "</string></dict>";
}

std::string databaseXml(const std::vector<std::string>& entries) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>extensions</key><array>";
  for (const auto& e : entries) out += e;
  return out + "</array><key>version</key><integer>1</integer></dict></plist>";
}

TEST(ExtensionsProbe, ReadsTheSystemExtensionDatabase) {
  Machine m;
  const std::string sample =
      std::string(ZORVAN_SAMPLES) + "/outputs/osquery-fixture-SystemExtensions-db.plist";
  ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
  std::filesystem::copy_file(sample, m.root / "Library/SystemExtensions/db.plist");

  const Probe probe = m.run();
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(probe.read, 1);
  EXPECT_EQ(probe.bytes, static_cast<std::int64_t>(std::filesystem::file_size(sample)));
  EXPECT_EQ(probe.counters.at("used_db"), 1);
  EXPECT_FALSE(probe.counters.contains("used_cli"));
  EXPECT_TRUE(m.runner.calls().empty());
  ASSERT_EQ(probe.rows.size(), 1u);
  const Finding& row = probe.rows[0];
  EXPECT_EQ(row.category, "extensions");
  EXPECT_EQ(row.kind, "network");
  EXPECT_EQ(row.name, "com.objective-see.lulu.extension");
  EXPECT_EQ(row.state, "active");
  EXPECT_EQ(row.info, "ABCDXYZUV");
  EXPECT_EQ(row.risk, 2);
  EXPECT_EQ(row.id, digest(std::string("extensions\0extensions\0network\0", 30) +
                           "com.objective-see.lulu.extension"));
}

TEST(ExtensionsProbe, MapsDatabaseStatesAndCategories) {
  struct Case {
    std::string category;
    std::string state;
    std::string kind;
    std::string rowState;
    int risk;
  };
  const std::vector<Case> cases = {
      {"com.apple.system_extension.network_extension", "activated_enabled", "network", "active", 2},
      {"com.apple.system_extension.endpoint_security", "activated_enabled", "endpoint", "active",
       2},
      {"com.apple.system_extension.driver_extension", "activated_enabled", "systemExtension",
       "active", 1},
      {"com.apple.system_extension.endpoint_security", "activated_waiting_for_user", "endpoint",
       "pending", 0},
      {"com.apple.system_extension.network_extension", "activated_disabled", "network", "inactive",
       0},
      {"com.apple.system_extension.network_extension", "Activated Enabled", "network", "active", 2},
  };
  for (const auto& c : cases) {
    Machine m;
    m.database(databaseXml({entryXml("com.example.ext", "ABCDE12345", c.category, c.state)}));
    const Probe probe = m.run();
    ASSERT_EQ(probe.rows.size(), 1u) << c.state;
    EXPECT_EQ(probe.rows[0].kind, c.kind) << c.category;
    EXPECT_EQ(probe.rows[0].state, c.rowState) << c.state;
    EXPECT_EQ(probe.rows[0].risk, c.risk) << c.state;
    EXPECT_EQ(probe.counters.at("used_db"), 1);
  }
}

TEST(ExtensionsProbe, FallsBackToTheToolWithoutCountingDroppedRows) {
  Machine m;
  // The first entry makes a row (and a team counter), the second is in a state the probe does
  // not know, so the whole database is distrusted.
  m.database(
      databaseXml({entryXml("com.crowdstrike.falcon.Agent", "X9E956P446",
                            "com.apple.system_extension.endpoint_security", "activated_enabled"),
                   entryXml("com.example.gone", "ABCDE12345",
                            "com.apple.system_extension.network_extension", "terminated")}));
  m.runner.on(kListing, {"list"},
              FakeRunner::ok("1 extension(s)\n"
                             "--- com.apple.system_extension.endpoint_security\n"
                             "enabled\tactive\tteamID\tbundleID (version)\tname\t[state]\n"
                             "*\t*\tX9E956P446\tcom.crowdstrike.falcon.Agent (7.1/171)\t"
                             "Falcon\t[activated enabled]\n"));
  const Probe probe = m.run();
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(probe.errors, 0);
  EXPECT_EQ(probe.read, 1);
  ASSERT_EQ(probe.rows.size(), 1u);
  EXPECT_EQ(probe.rows[0].vendor, "CrowdStrike Falcon");
  EXPECT_EQ(probe.rows[0].teamApps, std::vector<std::string>{"CrowdStrike Falcon"});
  EXPECT_EQ(probe.counters.at("team_catalog_match"), 1);
  EXPECT_EQ(probe.counters.at("system_database_unreadable"), 1);
  EXPECT_EQ(probe.counters.at("used_cli"), 1);
  EXPECT_EQ(probe.counters.at("extensions_listed"), 1);
  EXPECT_FALSE(probe.counters.contains("used_db"));
}

TEST(ExtensionsProbe, UsesTheToolWhenTheDatabaseIsMissingOrEmpty) {
  for (const std::string& db : {std::string(), databaseXml({}), std::string("not a plist")}) {
    Machine m;
    if (!db.empty()) m.database(db);
    m.runner.on(kListing, {"list"}, FakeRunner::ok("0 extension(s)\n"));
    const Probe probe = m.run();
    EXPECT_EQ(probe.status, Status::ok) << db;
    EXPECT_TRUE(probe.rows.empty());
    EXPECT_EQ(probe.counters.at("used_cli"), 1);
    EXPECT_EQ(probe.counters.at("extensions_listed"), 0);
  }
}

TEST(ExtensionsProbe, ReportsTheToolsFailure) {
  Machine m;
  m.runner.on(kListing, {"list"}, FakeRunner::failed(Status::denied));
  const Probe probe = m.run();
  EXPECT_EQ(probe.status, Status::denied);
  EXPECT_EQ(probe.errors, 1);
  EXPECT_EQ(probe.counters.at("cmd_denied"), 1);
  EXPECT_TRUE(probe.rows.empty());
}

const char* const kThreeExtensions =
    "3 extension(s)\n"
    "--- com.apple.system_extension.network_extension\n"
    "enabled\tactive\tteamID\tbundleID (version)\tname\t[state]\n"
    "*\t*\tPCBCQZJ7S7\tcom.zscaler.ZscalerTunnel.NE (1.0/1)\tZscalerTunnel\t[activated enabled]\n"
    "\t\t-\tcom.example.filter (2.0/2)\tFilter\t[activated waiting for user]\n"
    "--- com.apple.system_extension.endpoint_security\n"
    "\t\tX9E956P446\tcom.crowdstrike.falcon.Agent (7.1/171)\tFalcon\t[terminated waiting to "
    "uninstall on reboot]\n";

TEST(ExtensionListing, ReadsRowsUnderTheirCategory) {
  Probe probe;
  probe.source = "extensions";
  parseExtensions(probe, *builtInRules(), kThreeExtensions);
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(probe.counters.at("extensions_listed"), 3);
  ASSERT_EQ(probe.rows.size(), 3u);
  struct Expect {
    std::string name, kind, state, info, vendor;
    int risk;
  };
  const std::vector<Expect> expected = {
      {"com.zscaler.ZscalerTunnel.NE", "network", "active", "PCBCQZJ7S7", "Zscaler", 2},
      {"com.example.filter", "network", "pending", "-", "", 0},
      {"com.crowdstrike.falcon.Agent", "endpoint", "pending", "X9E956P446", "CrowdStrike Falcon",
       0},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Finding& row = probe.rows[i];
    EXPECT_EQ(row.name, expected[i].name);
    EXPECT_EQ(row.kind, expected[i].kind) << row.name;
    EXPECT_EQ(row.state, expected[i].state) << row.name;
    EXPECT_EQ(row.info, expected[i].info) << row.name;
    EXPECT_EQ(row.vendor, expected[i].vendor) << row.name;
    EXPECT_EQ(row.risk, expected[i].risk) << row.name;
  }
  EXPECT_EQ(probe.counters.at("team_catalog_match"), 2);
}

TEST(ExtensionListing, JudgesTheCountLine) {
  struct Case {
    std::string text;
    Status status;
    std::int64_t errors;
    std::int64_t unparsed;  // -1: not counted
  };
  const std::string oneRow =
      "*\t*\tPCBCQZJ7S7\tcom.zscaler.ZscalerTunnel.NE (1.0/1)\tZscalerTunnel\t[activated "
      "enabled]\n";
  const std::vector<Case> cases = {
      {"1 extension(s)\n" + oneRow, Status::ok, 0, -1},
      {"4 extension(s)\n" + oneRow, Status::partial, 1, 3},
      {"0 extension(s)\n" + oneRow, Status::partial, 1, 0},
      {oneRow, Status::ok, 0, -1},
      {"", Status::format, 1, -1},
      {"something else entirely\n", Status::format, 1, -1},
  };
  for (const auto& c : cases) {
    Probe probe;
    parseExtensions(probe, *builtInRules(), c.text);
    EXPECT_EQ(probe.status, c.status) << c.text;
    EXPECT_EQ(probe.errors, c.errors) << c.text;
    if (c.unparsed < 0) {
      EXPECT_FALSE(probe.counters.contains("unparsed")) << c.text;
    } else {
      EXPECT_EQ(probe.counters.at("unparsed"), c.unparsed) << c.text;
    }
  }
}

TEST(ExtensionListing, LeavesAFailedRecordAlone) {
  Probe probe;
  probe.status = Status::timeout;
  parseExtensions(probe, *builtInRules(), kThreeExtensions);
  EXPECT_TRUE(probe.rows.empty());
  EXPECT_TRUE(probe.counters.empty());
}

}  // namespace
}  // namespace zorvan::worker
