#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/monitors/ActivityMonitor.h"
#include "app/shell/testing/FakeScheduler.h"
#include "app/shell/tests/MonitorTestSupport.h"

namespace zorvan::shell {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::waitUntil;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Our child has been reaped: waiting for it finds no such child.
bool reaped(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 &&
         errno == ECHILD;
}

// Another process (not our child) is gone: no such process, or a zombie left for its reaper.
bool gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

struct Record {
  std::string kind;
  std::string name;
  bool operator==(const Record&) const = default;
};

void PrintTo(const Record& r, std::ostream* out) { *out << r.kind << "/" << r.name; }

class ActivityMonitorTest : public ::testing::Test {
 protected:
  ActivityMonitorTest() { setMode("until-quit"); }
  void TearDown() override { m_log.expectAllAdmitted(); }

  ActivityMonitor::Options options(milliseconds grace = milliseconds(2000)) const {
    ActivityMonitor::Options options;
    options.program = ZORVAN_SHELL_FIXTURES "/fake-log.sh";
    options.environment = {"PATH=/usr/bin:/bin", "ZORVAN_FAKE_LOG=" + m_dir.path().string()};
    options.grace = grace;
    return options;
  }
  std::unique_ptr<ActivityMonitor> makeMonitor(milliseconds grace = milliseconds(2000)) {
    auto monitor = std::make_unique<ActivityMonitor>(m_scheduler, m_log.logger(), options(grace));
    monitor->onEvent = [this](const auditcore::Probe& probe) {
      ASSERT_EQ(probe.source, "unified");
      ASSERT_EQ(probe.rows.size(), 1u);
      m_records.push_back({probe.rows.front().kind, probe.rows.front().name});
    };
    return monitor;
  }

  void setMode(const std::string& mode) { m_dir.write("mode", mode); }
  // Makes the named pipe that the tool passes on in "feed" mode, and selects that mode. The
  // returned end is held for reading and writing, so the tool's open never waits and its output
  // ends only when this end is closed. -1 on failure.
  int openFeed() {
    const std::string feed = (m_dir / "feed").string();
    if (::mkfifo(feed.c_str(), 0600) != 0) return -1;
    setMode("feed");
    return ::open(feed.c_str(), O_RDWR | O_CLOEXEC);
  }
  // Waits for the file the fake tool writes last at its start, and returns the process id in it.
  pid_t waitForPid(const std::string& file = "pid") {
    pid_t pid = 0;
    EXPECT_TRUE(waitUntil([&] {
      const std::string text = readFile(m_dir / file);
      if (text.empty() || text.back() != '\n' || std::stoi(text) == m_lastPid) return false;
      pid = std::stoi(text);
      return true;
    })) << file;
    if (file == "pid") m_lastPid = pid;
    return pid;
  }
  // Waits until the monitor has no child and a retry is pending.
  bool waitForRetry(const ActivityMonitor& monitor) {
    return waitUntil([&] { return !monitor.running() && m_scheduler.pendingCount() == 1; });
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> retries() {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const auto& event : m_log.named("stream.retry")) {
      out.emplace_back(event.metrics.at("attempt"), event.metrics.at("seconds"));
    }
    return out;
  }

  zorvan::testing::TempFolder m_dir;
  FakeScheduler m_scheduler;
  testing::TestEventLog m_log;
  std::vector<Record> m_records;
  pid_t m_lastPid = 0;
};

TEST_F(ActivityMonitorTest, StartsTheToolAsTheLogStreamWithOnlyAnOutputPipe) {
  auto monitor = makeMonitor();
  monitor->start();
  ASSERT_TRUE(monitor->running());
  const pid_t pid = waitForPid();
  EXPECT_EQ(
      lines(readFile(m_dir / "args")),
      (std::vector<std::string>{"stream", "--style", "ndjson", "--predicate",
                                R"(process == "mdmclient" OR process == "remotemanagementd")"}));
  EXPECT_EQ(ActivityMonitor::kPredicate.size(), 56u);
  const auto fds = lines(readFile(m_dir / "fds"));
  ASSERT_EQ(fds.size(), 3u);
  EXPECT_EQ(fds[0], "/dev/null");
  EXPECT_TRUE(fds[1].starts_with("pipe:")) << fds[1];
  EXPECT_EQ(fds[2], "/dev/null");
  EXPECT_EQ(::getpgid(pid), pid) << "a process group of its own";
  EXPECT_EQ(m_log.names(), std::vector<std::string>{"stream.start"});
  EXPECT_EQ(m_log.named("stream.start").front().metrics,
            (std::map<std::string, std::int64_t>{{"attempt", 0}}));
  monitor->stop();
  EXPECT_TRUE(waitUntil([&] { return reaped(pid); }));
}

TEST_F(ActivityMonitorTest, RetriesAToolThatEndsAtOnceWithGrowingDelays) {
  setMode("exit");
  auto monitor = makeMonitor();
  monitor->start();
  const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {
      {1, 5}, {2, 15}, {3, 60}, {4, 300}, {4, 300}};
  for (const auto& [attempt, delay] : expected) {
    ASSERT_TRUE(waitForRetry(*monitor)) << attempt;
    EXPECT_EQ(monitor->attempt(), attempt);
    EXPECT_EQ(m_scheduler.pendingDelays(), std::vector<Scheduler::Duration>{seconds(delay)});
    const auto generation = monitor->generation();
    ASSERT_TRUE(m_scheduler.runNext());
    EXPECT_NE(monitor->generation(), generation) << "each run is a new generation";
  }
  EXPECT_EQ(retries(), expected);
  for (const auto& exit : m_log.named("stream.exit")) {
    EXPECT_EQ(exit.metrics,
              (std::map<std::string, std::int64_t>{{"exit", 0}, {"reason", 1}, {"seconds", 0}}));
  }
  const auto starts = m_log.named("stream.start");
  ASSERT_EQ(starts.size(), 6u);
  EXPECT_EQ(starts[5].metrics.at("attempt"), 4);
  monitor->stop();
}

TEST_F(ActivityMonitorTest, ARunOfAMinuteOrMoreStartsTheDelaysAfresh) {
  struct Case {
    seconds ran;
    std::int64_t nextDelay;
  };
  for (const Case& c : std::vector<Case>{{seconds(59), 60}, {seconds(60), 5}}) {
    SCOPED_TRACE(c.ran.count());
    auto monitor = makeMonitor();
    setMode("exit");
    monitor->start();  // attempt 1 after it
    ASSERT_TRUE(waitForRetry(*monitor));
    ASSERT_TRUE(m_scheduler.runNext());  // attempt 2 after it
    ASSERT_TRUE(waitForRetry(*monitor));
    setMode("until-quit");
    ASSERT_TRUE(m_scheduler.runNext());
    waitForPid();
    m_scheduler.advance(c.ran);
    m_dir.write("quit", "");
    ASSERT_TRUE(waitForRetry(*monitor));
    EXPECT_EQ(m_log.named("stream.exit").back().metrics,
              (std::map<std::string, std::int64_t>{
                  {"exit", 7}, {"reason", 1}, {"seconds", c.ran.count()}}));
    EXPECT_EQ(m_scheduler.pendingDelays(), std::vector<Scheduler::Duration>{seconds(c.nextDelay)});
    monitor->stop();
  }
}

TEST_F(ActivityMonitorTest, PassesOnRecognisedLinesOnly) {
  const int writer = openFeed();
  ASSERT_GE(writer, 0);
  auto monitor = makeMonitor();
  monitor->start();

  const std::string longMessage(200 * 1024, 'x');
  const std::vector<std::string> table = {
      // a delivery, named by its full path
      R"({"processImagePath":"/System/Library/PrivateFrameworks/ConfigurationProfiles.framework/mdmclient","eventMessage":"Processing InstallProfile request"})",
      // a synchronisation, named by "process"
      R"({"process":"remotemanagementd","eventMessage":"Starting check-in with server"})",
      // upper case
      R"({"process":"remotemanagementd","eventMessage":"REMOVE PROFILE com.vendor.wifi"})",
      // another process
      R"({"processImagePath":"/usr/sbin/cfprefsd","eventMessage":"InstallProfile"})",
      // an array
      R"([{"process":"mdmclient","eventMessage":"InstallProfile"}])",
      "not json at all",
      "",
      // a line far over the limit: dropped while it is read, whatever it holds
      R"({"process":"mdmclient","eventMessage":"declaration sync )" + longMessage + R"("})",
      // the reader goes on after it
      R"({"process":"mdmclient","eventMessage":"Declaration Sync finished"})",
  };
  std::string bytes;
  for (const std::string& line : table) bytes += line + "\n";
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t n = ::write(writer, bytes.data() + written, bytes.size() - written);
    ASSERT_GT(n, 0);
    written += static_cast<std::size_t>(n);
  }
  const std::vector<Record> expected = {{"delivery", "mdmclient"},
                                        {"sync", "remotemanagementd"},
                                        {"delivery", "remotemanagementd"},
                                        {"sync", "mdmclient"}};
  EXPECT_TRUE(waitUntil([&] { return m_records.size() >= expected.size(); }));
  EXPECT_EQ(m_records, expected);

  // End of output: "stream.ended", the child is ended, its exit reported and a retry planned.
  ::close(writer);
  ASSERT_TRUE(waitForRetry(*monitor));
  const auto names = m_log.names();
  EXPECT_EQ(names, (std::vector<std::string>{"stream.start", "stream.ended", "stream.exit",
                                             "stream.retry"}));
  monitor->stop();
}

TEST_F(ActivityMonitorTest, PassesOnOneActivityPerKindAndNameEveryFiveSeconds) {
  const int writer = openFeed();
  ASSERT_GE(writer, 0);
  auto monitor = makeMonitor();
  monitor->start();
  const auto send = [&](const std::string& process, const std::string& message) {
    const std::string line =
        R"({"process":")" + process + R"(","eventMessage":")" + message + "\"}\n";
    ASSERT_EQ(::write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  };
  // Lines are handled in order: once a later line's record is in, an earlier one was handled.
  const auto sendAndSettle = [&](const std::vector<std::pair<std::string, std::string>> lines,
                                 std::size_t recordsAfter) {
    for (const auto& [process, message] : lines) send(process, message);
    ASSERT_TRUE(waitUntil([&] { return m_records.size() >= recordsAfter; }));
  };

  sendAndSettle({{"mdmclient", "InstallProfile"}}, 1);  // t = 0
  m_scheduler.advance(seconds(3));
  // t = 3: the same again is dropped; the same kind by another daemon and another kind pass.
  sendAndSettle({{"mdmclient", "InstallProfile"},
                 {"remotemanagementd", "InstallProfile"},
                 {"mdmclient", "Inventory"}},
                3);
  m_scheduler.advance(seconds(3));
  // t = 6: six seconds after the first, it passes again.
  sendAndSettle({{"mdmclient", "install certificate"}}, 4);
  sendAndSettle({{"remotemanagementd", "checkin"}}, 5);
  EXPECT_EQ(m_records, (std::vector<Record>{{"delivery", "mdmclient"},
                                            {"delivery", "remotemanagementd"},
                                            {"sync", "mdmclient"},
                                            {"delivery", "mdmclient"},
                                            {"sync", "remotemanagementd"}}));

  // stop() forgets the throttle: a new run passes the same activity at once. The line is sent
  // only once the old tool is gone and the new one runs, or the old one could still read it.
  const pid_t oldTool = waitForPid();
  monitor->stop();
  ASSERT_TRUE(waitUntil([&] { return ::kill(oldTool, 0) != 0; }));
  monitor->start();
  waitForPid();
  sendAndSettle({{"mdmclient", "InstallProfile"}}, 6);
  monitor->stop();
  ::close(writer);
}

TEST_F(ActivityMonitorTest, StopEndsTheRunForGood) {
  struct Case {
    std::string name;
    std::string mode;
    bool waitForRetryFirst;
  };
  for (const Case& c : std::vector<Case>{{"while the tool runs", "until-quit", false},
                                         {"while a retry is pending", "exit", true}}) {
    SCOPED_TRACE(c.name);
    setMode(c.mode);
    auto monitor = makeMonitor();
    monitor->start();
    const pid_t pid = waitForPid();
    if (c.waitForRetryFirst) {
      ASSERT_TRUE(waitForRetry(*monitor));
    }
    const auto before = m_log.events().size();
    monitor->stop();
    EXPECT_FALSE(monitor->generation());
    EXPECT_EQ(monitor->attempt(), 0);
    EXPECT_EQ(m_scheduler.pendingCount(), 0u);
    EXPECT_TRUE(waitUntil([&] { return reaped(pid); }));
    testing::spin(milliseconds(300));  // room for a late exit report, which must not come
    EXPECT_FALSE(m_scheduler.runNext());
    const auto names = m_log.names();
    EXPECT_EQ(std::vector<std::string>(names.begin() + static_cast<long>(before), names.end()),
              std::vector<std::string>{"stream.stop"});
    // Stopping again logs nothing.
    monitor->stop();
    EXPECT_EQ(m_log.names().size(), names.size());
  }
}

TEST_F(ActivityMonitorTest, EndsAToolThatResistsOrLeavesADescendantWithoutWaiting) {
  struct Case {
    std::string mode;
    bool hasGrandchild;
    bool killedAfterGrace;
  };
  const milliseconds grace(2000);  // the monitor's own
  for (const Case& c :
       std::vector<Case>{{"ignore-term", false, true}, {"grandchild", true, false}}) {
    SCOPED_TRACE(c.mode);
    setMode(c.mode);
    auto monitor = makeMonitor(grace);
    monitor->start();
    const pid_t pid = waitForPid();
    const pid_t grandchild = c.hasGrandchild ? waitForPid("grandchild") : 0;
    const auto stopping = std::chrono::steady_clock::now();
    monitor->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, milliseconds(500)) << "stop() waited";
    ASSERT_TRUE(waitUntil([&] { return reaped(pid) && (grandchild == 0 || gone(grandchild)); }));
    if (c.killedAfterGrace) {
      EXPECT_GE(std::chrono::steady_clock::now() - stopping, grace - milliseconds(100));
    }
  }
}

TEST_F(ActivityMonitorTest, EndsARunWhoseOutputEndsOrWhoseChildEndsWhileADescendantHoldsIt) {
  struct Case {
    std::string mode;
    std::vector<std::string> events;
    contracts::Metrics exit;
  };
  const std::vector<Case> cases = {
      // The output ends while the tool runs on: it is ended with SIGTERM.
      {"close-output",
       {"stream.start", "stream.ended", "stream.exit", "stream.retry"},
       {{"exit", SIGTERM}, {"reason", 2}, {"seconds", 0}}},
      // The tool ends while its descendant keeps the output open: seen all the same, and the
      // descendant is ended with it.
      {"orphan",
       {"stream.start", "stream.exit", "stream.retry"},
       {{"exit", 3}, {"reason", 1}, {"seconds", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    setMode(c.mode);
    const auto before = m_log.events().size();
    auto monitor = makeMonitor(milliseconds(500));
    monitor->start();
    const pid_t pid = waitForPid();
    const pid_t grandchild = c.mode == "orphan" ? waitForPid("grandchild") : 0;
    ASSERT_TRUE(waitForRetry(*monitor));
    const auto events = m_log.events();
    std::vector<std::string> names;
    for (std::size_t i = before; i < events.size(); ++i) names.push_back(events[i].code);
    EXPECT_EQ(names, c.events);
    EXPECT_EQ(m_log.named("stream.exit").back().metrics,
              (std::map<std::string, std::int64_t>(c.exit.begin(), c.exit.end())));
    EXPECT_TRUE(reaped(pid));
    if (grandchild != 0) {
      EXPECT_TRUE(waitUntil([&] { return gone(grandchild); }));
    }
    monitor->stop();
  }
}

TEST_F(ActivityMonitorTest, AnAbsentToolFailsToLaunchAndIsRetried) {
  if (fs::exists(ActivityMonitor::kProgram)) GTEST_SKIP() << "this machine has a log tool";
  ActivityMonitor monitor(m_scheduler, m_log.logger());  // the real program
  monitor.start();
  EXPECT_FALSE(monitor.running());
  EXPECT_EQ(m_log.names(), (std::vector<std::string>{"stream.failed", "stream.retry"}));
  EXPECT_EQ(m_log.named("stream.failed").front().metrics,
            (std::map<std::string, std::int64_t>{{"code", ENOENT}}));
  EXPECT_EQ(retries(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 5}}));
  ASSERT_TRUE(m_scheduler.runNext());
  EXPECT_EQ(retries(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 5}, {2, 15}}));
  // A generation exists after a failed launch, so stopping is logged.
  monitor.stop();
  EXPECT_EQ(m_log.names().back(), "stream.stop");
  EXPECT_EQ(m_scheduler.pendingCount(), 0u);
}

TEST_F(ActivityMonitorTest, DestroyingTheMonitorEndsItsChildSilently) {
  auto monitor = makeMonitor(milliseconds(500));
  monitor->start();
  const pid_t pid = waitForPid();
  monitor.reset();
  EXPECT_TRUE(waitUntil([&] { return reaped(pid); }));
  testing::spin(milliseconds(200));
  EXPECT_EQ(m_log.names(), std::vector<std::string>{"stream.start"});
  EXPECT_EQ(m_scheduler.pendingCount(), 0u);
}

}  // namespace
}  // namespace zorvan::shell
