#include "worker/coreworker/audit/activity/processes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {
namespace {

Probe parse(const std::string& text) {
  Probe probe;
  probe.source = "agents";
  parseProcesses(probe, *builtInRules(), text);
  return probe;
}

const Finding* find(const Probe& probe, const std::string& kind, const std::string& name) {
  for (const auto& row : probe.rows) {
    if (row.kind == kind && row.name == name) return &row;
  }
  return nullptr;
}

const char* const kProcesses =
    "    1     0     0 10-01:02:03 /sbin/launchd\n"
    "  100     1     0    01:00:00 /usr/local/jamf/bin/jamf\n"
    "  101     1     0    01:00:00 /usr/local/jamf/bin/jamf\n"
    "  200   100     0       00:05 /bin/zsh\n"
    "  201   200   501       00:04 /bin/sh\n"
    "  300     1   501       02:00 /Library/Kandji/Kandji Agent.app/Contents/MacOS/Kandji Agent\n"
    "  400     1     0       00:10 "
    "/System/Library/CoreServices/RemoteManagement/ARDAgent.app/Contents/MacOS/ARDAgent\n"
    "  500     1     0       00:10 /usr/libexec/remotemanagementd\n"
    "  600     1   501       00:10 /bin/bash\n";

TEST(Processes, FindsAgentsAndTheirScripts) {
  const Probe probe = parse(kProcesses);
  EXPECT_EQ(probe.status, Status::ok);
  EXPECT_EQ(probe.counters.at("process_count"), 9);
  EXPECT_EQ(probe.counters.at("agents_matched"), 3);
  EXPECT_EQ(probe.counters.at("root_children"), 1);

  // Two jamf processes: two rows under one identity, both kept.
  std::vector<const Finding*> jamf;
  for (const auto& row : probe.rows) {
    if (row.kind == "process" && row.name == "jamf") jamf.push_back(&row);
  }
  ASSERT_EQ(jamf.size(), 2u);
  EXPECT_EQ(jamf[0]->id, jamf[1]->id);
  EXPECT_EQ(jamf[0]->vendor, "Jamf Pro");
  EXPECT_EQ(jamf[0]->category, "agents");
  EXPECT_EQ(jamf[0]->state, "active");

  const Finding* kandji = find(probe, "process", "Kandji Agent");
  ASSERT_NE(kandji, nullptr);
  EXPECT_EQ(kandji->vendor, "Kandji / Iru");

  const Finding* zsh = find(probe, "script", "zsh");
  ASSERT_NE(zsh, nullptr);
  EXPECT_EQ(zsh->state, "root");
  EXPECT_EQ(zsh->info, "00:05");
  EXPECT_EQ(zsh->vendor, "Jamf Pro");
  EXPECT_EQ(zsh->id, digest(std::string("agents\0agents\0script\0", 21) + "Jamf Pro|200|zsh"));
  const Finding* sh = find(probe, "script", "sh");
  ASSERT_NE(sh, nullptr);  // the agent is its grandparent
  EXPECT_EQ(sh->state, "active");
  EXPECT_EQ(find(probe, "script", "bash"), nullptr);  // started by launchd, not by an agent

  const Finding* ard = find(probe, "remoteDesktop", "ARDAgent");
  ASSERT_NE(ard, nullptr);
  EXPECT_EQ(ard->category, "disk");
  EXPECT_EQ(ard->risk, 1);
  const Finding* ddm = find(probe, "ddm", "remotemanagementd");
  ASSERT_NE(ddm, nullptr);
  EXPECT_EQ(ddm->category, "profiles");
  EXPECT_EQ(ddm->risk, 0);
  EXPECT_EQ(ddm->id, digest(std::string("agents\0profiles\0ddm\0", 20) + "process"));
}

TEST(Processes, FollowsParentsSixStepsAtMost) {
  // jamf (10) -> python (11) -> ... each one the parent of the next.
  std::string text = "10 1 0 01:00 /usr/local/jamf/bin/jamf\n";
  for (int pid = 11; pid <= 17; ++pid) {
    text += std::to_string(pid) + " " + std::to_string(pid - 1) + " 501 00:01 /usr/bin/python3\n";
  }
  const Probe probe = parse(text);
  std::vector<std::string> keys;
  for (const auto& row : probe.rows) {
    if (row.kind == "script") keys.push_back(row.id);
  }
  EXPECT_EQ(keys.size(), 6u);
  const std::string prefix = std::string("agents\0agents\0script\0", 21) + "Jamf Pro|";
  EXPECT_NE(std::find(keys.begin(), keys.end(), digest(prefix + "16|python3")), keys.end());
  EXPECT_EQ(std::find(keys.begin(), keys.end(), digest(prefix + "17|python3")), keys.end());
}

TEST(Processes, SurvivesOddLines) {
  struct Case {
    std::string text;
    Status status;
    std::int64_t processes;
  };
  const std::vector<Case> cases = {
      {"", Status::format, 0},
      {"  PID  PPID   UID     ELAPSED COMM\n", Status::format, 0},
      {"12 1 0 00:01\n", Status::format, 0},           // four fields
      {"x12 1 0 00:01 /bin/sh\n", Status::format, 0},  // pid is no number
      {"99999999999999999999 1 0 00:01 /bin/sh\n", Status::format, 0},
      {"12 1 0 00:01 /bin/sh\r\n13 1 0 00:01 /x\n", Status::ok, 2},
      {"12 1 0 00:01 /bin/sh\n12 1 0 00:02 /bin/zsh\n", Status::ok, 1},
      {"12\t1\t0\t00:01\t/Applications/My  App.app/Contents/MacOS/My  App\n", Status::ok, 1},
  };
  for (const auto& c : cases) {
    const Probe probe = parse(c.text);
    EXPECT_EQ(probe.status, c.status) << c.text;
    EXPECT_EQ(probe.counters.at("process_count"), c.processes) << c.text;
    EXPECT_EQ(probe.errors, c.status == Status::ok ? 0 : 1) << c.text;
  }
}

TEST(Processes, ACommandPathMayHoldBlanks) {
  const Probe probe = parse(
      "7 1 0 00:01 /Library/Intune/Microsoft Intune Agent.app/Contents/MacOS/"
      "Microsoft Intune Agent\n");
  ASSERT_EQ(probe.rows.size(), 1u);
  EXPECT_EQ(probe.rows[0].name, "Microsoft Intune Agent");
  EXPECT_EQ(probe.rows[0].vendor, "Microsoft Intune");
}

}  // namespace
}  // namespace zorvan::worker
