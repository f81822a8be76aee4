#include "worker/coreworker/audit/activity/agent_logs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>

#include "worker/coreworker/audit/activity/event_time.h"
#include "worker/coreworker/audit/model/scheduler.h"
#include "worker/coreworker/audit/model/text.h"
#include "worker/tests/temp_dir.h"

namespace zorvan::worker {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kNow = 1718452800;  // 2024-06-15 12:00:00 UTC, 14:00 in Berlin

// Runs a test body in a named zone, so that results do not depend on the zone the tests run in.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    if (const char* old = ::getenv("TZ")) m_old = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedZone() {
    if (m_old) {
      ::setenv("TZ", m_old->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> m_old;
};

TEST(EventTime, ReadsEveryForm) {
  ScopedZone berlin("Europe/Berlin");
  struct Case {
    std::string text;
    std::int64_t seconds;
  };
  const std::vector<Case> cases = {
      {"2024-06-15T10:00:00Z", 1718445600},
      {"2024-06-15T10:00:00.250+02:00", 1718438400},
      {"2024-06-15T01:00:00-05:30", 1718433000},
      {"2024-06-15 10:00:00+0200", 1718438400},
      {"2024-06-15 10:00:00 +0200", 1718438400},
      // Without a zone: Berlin summer time (UTC+2) in June, winter time (UTC+1) in January.
      {"2024-06-15 10:00:00", 1718438400},
      {"2024-06-15T10:00:00", 1718438400},
      {"2024-06-15 10:00:00.5", 1718438400},
      {"2024-01-15 10:00:00", 1705309200},
      {"2024-02-29 10:00:00", 1709197200},
      {"Jun 15 10:00:00 2024", 1718438400},
      {"Jun 15 10:00:00", 1718438400},
      {"jun  5 10:00:00", 1717574400},
      {"Jun 05 10:00:00", 1717574400},
      // Without a year and ahead of now: last year's.
      {"Dec 31 23:00:00", 1704060000},
      {"Jun 15 14:10:00", 1686831000},
      // With a year it stays ahead, and is not believed (below).
      {"2024-06-15T12:10:00Z", 1718453400},
  };
  for (const auto& c : cases) {
    const EventTime t = eventTime(c.text, kNow);
    EXPECT_EQ(t.seconds, c.seconds) << c.text;
    EXPECT_EQ(t.plausible, c.seconds <= kNow + 300) << c.text;
  }
  EXPECT_TRUE(eventTime("2024-06-15T12:04:59Z", kNow).plausible);
}

TEST(EventTime, RefusesWhatNoFormReads) {
  for (const char* text :
       {"", "2024-02-30 10:00:00", "2023-02-29 10:00:00", "2024-13-01 10:00:00",
        "2024-06-15 24:00:00", "2024-06-15 10:60:00", "2024-06-15 10:00", "2024-06-15 10:00:00x",
        "2024-06-15T10:00:00+24:00", "2024-06-15t10:00:00Z", "Foo 15 10:00:00",
        "Jun 15 10:00:00 24", "Jun 155 10:00:00", "Jun   5 10:00:00", "24-06-15 10:00:00",
        "2024-06-15T10:00:00.Z"}) {
    EXPECT_FALSE(eventTime(text, kNow).plausible) << text;
  }
}

TEST(EventTime, ZonelessTimesFollowTheLocalZone) {
  // The same text read in two zones lies apart by the zones' distance; a reader that treats local
  // time as UTC gives the same instant in both.
  std::int64_t inBerlin = 0;
  std::int64_t inUtc = 0;
  {
    ScopedZone zone("Europe/Berlin");
    inBerlin = eventTime("2024-06-15 10:00:00", kNow).seconds;
    EXPECT_EQ(localDateTime(1718445600), "2024-06-15 12:00:00");
    EXPECT_EQ(localDateTime(1705309200), "2024-01-15 10:00:00");
  }
  {
    ScopedZone zone("UTC");
    inUtc = eventTime("2024-06-15 10:00:00", kNow).seconds;
    EXPECT_EQ(localDateTime(1718445600), "2024-06-15 10:00:00");
  }
  EXPECT_EQ(inUtc - inBerlin, 2 * 3600);
}

const Finding* rowWithInfo(const Probe& probe, const std::string& info) {
  for (const auto& row : probe.rows) {
    if (row.info == info) return &row;
  }
  return nullptr;
}

TEST(AgentLog, ReadsEventsAndTheirTimes) {
  ScopedZone berlin("Europe/Berlin");
  const std::vector<std::string> lines = {
      "Sat Jun 15 11:00:00 MacBook jamf[123]: Executing Policy Update Inventory",
      "Sat Jun 15 11:30:00 MacBook jamf[123]: Checking for policies triggered by "
      "\"recurring check-in\" for user \"alice\"...",
      "[2024-06-15T09:45:00Z] Running script Foo.sh",
      "2024-06-14 10:00:00:123 | IntuneMDM-Daemon | I | Executing script 42",
      "May 06 11:00:00 MacBook jamf[123]: Executing Policy Old",
      "2024-06-15T12:10:00Z Executing Policy From The Future",
      "no time here: executing policy X",
      "Sat Jun 15 11:31:00 MacBook jamf[123]: Submitting log to server",
  };
  std::string text;
  for (const auto& line : lines) text += line + "\n\n";
  Probe probe;
  probe.source = "agentLogs";
  parseAgentLogAt(probe, "Jamf Pro", text, kNow);

  EXPECT_EQ(probe.counters.at("log_lines"), 8);
  EXPECT_EQ(probe.counters.at("older_than_month"), 1);
  EXPECT_EQ(probe.counters.at("log_time_unknown"), 2);
  ASSERT_EQ(probe.rows.size(), 6u);

  const Finding* policy = rowWithInfo(probe, "2024-06-15 11:00:00");
  ASSERT_NE(policy, nullptr);
  EXPECT_EQ(policy->kind, "policy");
  EXPECT_EQ(policy->observed, 1718442000);
  EXPECT_EQ(policy->name, "Jamf Pro");
  EXPECT_EQ(policy->vendor, "Jamf Pro");
  EXPECT_EQ(policy->state, "observed");
  EXPECT_EQ(policy->id, digest(std::string("agentLogs\0agents\0policy\0", 24) + "Jamf Pro|" +
                               digest(lines[0])));
  EXPECT_EQ(rowWithInfo(probe, "2024-06-15 11:30:00")->kind, "checkin");
  EXPECT_EQ(rowWithInfo(probe, "2024-06-15 11:45:00")->kind, "scriptEvent");
  EXPECT_EQ(rowWithInfo(probe, "2024-06-14 10:00:00")->kind, "scriptEvent");

  std::size_t untimed = 0;
  for (const auto& row : probe.rows) {
    if (row.observed == 0) {
      ++untimed;
      EXPECT_EQ(row.info, "");
      EXPECT_EQ(row.kind, "policy");
    }
  }
  EXPECT_EQ(untimed, 2u);
}

struct Machine {
  TempDir root;
  Host host;
  Rules rules;
  Machine() {
    host.root = root.path();
    host.now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(kNow)); };
    fs::create_directories(root / "var/log");
    fs::create_directories(root / "Library/Logs/Microsoft/Intune");
  }
  Probe run() const {
    Probe probe;
    probe.source = "agentLogs";
    probeAgentLogs(probe, ScanContext{host, rules, Deadline{}, {}});
    return probe;
  }
};

TEST(AgentLogsProbe, AMacWithoutAgentLogsReportsMissing) {
  Machine m;
  const Probe probe = m.run();
  EXPECT_EQ(probe.status, Status::missing);
  EXPECT_EQ(probe.errors, 0);
  EXPECT_EQ(probe.counters.at("paths_checked"), 4);
  EXPECT_EQ(probe.counters.at("files_missing"), 4);
}

TEST(AgentLogsProbe, ReadsOnlyTheTailOfALargeLog) {
  ScopedZone berlin("Europe/Berlin");
  Machine m;
  // 3000 lines of 100 bytes: 300,000 bytes. The tail starts at byte 37,856, inside line 378,
  // which is dropped as partial; reading resumes at byte 37,900.
  const auto line = [](std::string text) {
    text.resize(99, '.');
    return text + "\n";
  };
  std::string log = line("2024-06-15 10:00:00 Executing Policy Before The Tail");
  for (int i = 1; i < 2999; ++i) log += line("filler " + std::to_string(i));
  log += line("2024-06-15 11:00:00 Executing Policy At The End");
  ASSERT_EQ(log.size(), 300000u);
  m.root.write("var/log/jamf.log", log);
  const std::string intune =
      "2024-06-15 13:00:00:000 | IntuneMDM-Daemon | I | Executing script 7\n";
  m.root.write("Library/Logs/Microsoft/Intune/IntuneMDMDaemon.log", intune);
  fs::create_symlink(m.root / "var/log/jamf.log", m.root / "var/log/kandji.log");

  const Probe probe = m.run();
  EXPECT_EQ(probe.status, Status::partial);  // the linked log is not followed
  EXPECT_EQ(probe.counters.at("not_regular"), 1);
  EXPECT_EQ(probe.counters.at("agent_log_files"), 2);
  EXPECT_EQ(probe.counters.at("tail_reads"), 1);
  EXPECT_EQ(probe.read, 2);
  EXPECT_EQ(probe.bytes, static_cast<std::int64_t>(300000 - 37900 + intune.size()));
  ASSERT_EQ(probe.rows.size(), 2u);
  // Newest first.
  EXPECT_EQ(probe.rows[0].vendor, "Microsoft Intune");
  EXPECT_EQ(probe.rows[0].info, "2024-06-15 13:00:00");
  EXPECT_EQ(probe.rows[1].vendor, "Jamf Pro");
  EXPECT_EQ(probe.rows[1].info, "2024-06-15 11:00:00");
}

TEST(AgentLogsProbe, KeepsTheNewestEventsUnderTheRowCap) {
  ScopedZone berlin("Europe/Berlin");
  Machine m;
  std::string log;
  const std::int64_t first = kNow - 3500 * 60;
  for (int i = 0; i < 3500; ++i) {
    const auto when = static_cast<time_t>(first + i * 60);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    log += std::string(stamp) + " Executing Policy " + std::to_string(i) + "\n";
  }
  m.root.write("var/log/jamf.log", log);
  const Rules rules;
  const auto records = runTasks({{"agentLogs", true, probeAgentLogs}},
                                ScanContext{m.host, rules, Deadline{}, {}}, true, {});
  ASSERT_EQ(records.size(), 1u);
  const Probe& probe = records[0];
  EXPECT_EQ(probe.status, Status::limit);
  ASSERT_EQ(probe.rows.size(), 3000u);
  const auto oldest =
      std::min_element(probe.rows.begin(), probe.rows.end(),
                       [](const Finding& a, const Finding& b) { return a.observed < b.observed; });
  EXPECT_EQ(oldest->observed, first + 500 * 60);
}

TEST(LogTail, DropsThePartialFirstLine) {
  EXPECT_EQ(logTail("abc\ndef\n", false), "abc\ndef\n");
  EXPECT_EQ(logTail("abc\ndef\n", true), "def\n");
  EXPECT_EQ(logTail("no line break", true), "");
  EXPECT_EQ(logTail("", true), "");
}

}  // namespace
}  // namespace zorvan::worker
