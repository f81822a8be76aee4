#include "worker/coreworker/audit/activity/agents.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "worker/tests/fake_runner.h"
#include "worker/tests/temp_dir.h"

namespace zorvan::worker {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kPs = {"-axo", "pid=,ppid=,uid=,etime=,comm="};

struct Machine {
  TempDir root;
  FakeRunner runner;
  Host host;
  Rules rules = *builtInRules();
  Machine() {
    host.root = root.path();
    host.runner = &runner;
  }
  void file(const std::string& path) const {
    fs::create_directories(fs::path(root.path() + path).parent_path());
    root.write(path.substr(1), "x");
  }
  Probe run() const {
    Probe probe;
    probe.source = "agents";
    probeAgents(probe, ScanContext{host, rules, Deadline::in(std::chrono::seconds(25)), {}});
    return probe;
  }
};

TEST(AgentsProbe, FindsInstalledAgentFiles) {
  Machine m;
  m.file("/usr/local/jamf/bin/jamf");
  m.file("/Library/Kandji/Kandji Daemon");                 // the second of Kandji's paths
  fs::create_directories(m.root / "opt/orbit/bin/orbit");  // a folder counts as present
  m.file("/real/managedsoftwareupdate");
  fs::create_directories(m.root / "usr/local/munki");
  fs::create_symlink(m.root / "real/managedsoftwareupdate",
                     m.root / "usr/local/munki/managedsoftwareupdate");
  m.runner.on("/bin/ps", kPs, FakeRunner::ok("1 0 0 01:00 /sbin/launchd\n"));

  const Probe probe = m.run();
  EXPECT_EQ(probe.status, Status::ok);
  std::vector<std::pair<std::string, std::string>> agents;
  for (const auto& row : probe.rows) {
    EXPECT_EQ(row.kind, "agent");
    EXPECT_EQ(row.state, "installed");
    EXPECT_EQ(row.risk, 1);
    agents.emplace_back(row.name, row.info);
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Jamf Pro", "jamf"},
      {"Kandji / Iru", "Kandji Daemon"},
      {"Fleet / osquery", "orbit"},
      {"Munki", "managedsoftwareupdate"}};
  EXPECT_EQ(agents, expected);
  // Jamf stops at its first path, Kandji needs both, Intune has one, Fleet stops at its first,
  // Munki has one: 1 + 2 + 1 + 1 + 1.
  EXPECT_EQ(probe.counters.at("paths_checked"), 6);
}

TEST(AgentsProbe, ReportsDeclarativeManagementMetadata) {
  for (const bool withEntry : {false, true}) {
    Machine m;
    fs::create_directories(m.root / "Library/Application Support/com.apple.remotemanagement");
    if (withEntry) {
      m.root.write("Library/Application Support/com.apple.remotemanagement/state.plist", "x");
    }
    m.runner.on("/bin/ps", kPs, FakeRunner::ok("1 0 0 01:00 /sbin/launchd\n"));
    const Probe probe = m.run();
    ASSERT_EQ(probe.rows.size(), withEntry ? 1u : 0u);
    if (withEntry) {
      EXPECT_EQ(probe.rows[0].category, "profiles");
      EXPECT_EQ(probe.rows[0].kind, "ddm");
      EXPECT_EQ(probe.rows[0].name, "remotemanagement");
      EXPECT_EQ(probe.rows[0].state, "present");
    }
  }
}

TEST(AgentsProbe, KeepsFileRowsWhenTheProcessListFails) {
  Machine m;
  m.file("/usr/local/jamf/bin/jamf");
  m.runner.on("/bin/ps", kPs, FakeRunner::failed(Status::error, 1));
  const Probe probe = m.run();
  EXPECT_EQ(probe.status, Status::error);
  EXPECT_EQ(probe.exit, 1);
  EXPECT_EQ(probe.counters.at("cmd_error"), 1);
  ASSERT_EQ(probe.rows.size(), 1u);
  EXPECT_EQ(probe.rows[0].name, "Jamf Pro");
  EXPECT_FALSE(probe.counters.contains("process_count"));
}

TEST(AgentsProbe, ReadsTheProcessList) {
  Machine m;
  m.runner.on("/bin/ps", kPs,
              FakeRunner::ok("1 0 0 01:00 /sbin/launchd\n"
                             "50 1 0 01:00 /usr/local/jamf/bin/jamf\n"
                             "51 50 0 00:01 /bin/zsh\n"));
  const Probe probe = m.run();
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(probe.read, 1);
  EXPECT_EQ(probe.rows.size(), 2u);
  EXPECT_EQ(probe.counters.at("root_children"), 1);
}

}  // namespace
}  // namespace zorvan::worker
