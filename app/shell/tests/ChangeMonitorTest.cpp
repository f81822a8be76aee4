/*
 * Tests ChangeMonitor, which turns file events from a stream into debounced lists of scan sources.
 * One fixture runs it over a fake scheduler and in-memory streams, replaying timed event steps and
 * comparing deliveries, with their times and the "dropped" metric of each "monitor.changed" log
 * event. A second fixture runs it over real inotify in a temporary tree shaped like the watched
 * folders. Together they check routing, batching, dropped-event handling, stream lifetime, start
 * logging and descriptor use.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/monitors/ChangeMonitor.h"
#include "app/shell/platform/InotifyEventStream.h"
#include "app/shell/testing/FakeScheduler.h"
#include "app/shell/testing/MemoryFileEventStreams.h"
#include "app/shell/tests/MonitorTestSupport.h"

namespace zorvan::shell {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::TestEventLog;
using testing::waitUntil;
using testing::writeFile;
using Sources = std::vector<std::string>;

// The home folder given to every monitor; user-level routes such as LaunchAgents resolve under it.
constexpr const char* kHome = "/Users/me";
// What a batch delivers when the stream reports dropped events without deep scanning.
const Sources kAllShallowSources = {"agents", "certificates", "enrollment", "extensions",
                                    "launch", "preferences",  "profiles"};

// One delivery: its time in ms since the fixture started, its sources, and the dropped count from
// its log event.
struct Delivered {
  long atMs;
  Sources sources;
  std::int64_t dropped;

  bool operator==(const Delivered&) const = default;
};

// Lets gtest print Delivered values in failure messages.
void PrintTo(const Delivered& d, std::ostream* out) {
  *out << "{" << d.atMs << "ms [";
  for (const auto& source : d.sources) *out << source << " ";
  *out << "] dropped " << d.dropped << "}";
}

// The monitor over the fake stream and clock.
class ChangeMonitorTest : public ::testing::Test {
 protected:
  ChangeMonitorTest() {
    // The dropped count is not passed to onChange. It is filled in later from the log by
    // deliveredSince().
    m_monitor.onChange = [this](const Sources& sources) {
      m_delivered.push_back({elapsedMs(), sources, 0});
    };
  }
  void TearDown() override { m_log.expectAllAdmitted(); }

  long elapsedMs() const {
    return static_cast<long>(
        std::chrono::duration_cast<milliseconds>(m_scheduler.now() - m_start).count());
  }
  // Takes an absolute time in ms from m_start and advances the fake clock by the difference.
  void advanceTo(long ms) { m_scheduler.advance(milliseconds(ms - elapsedMs())); }

  // What the monitor delivered since `changedBefore` "monitor.changed" events, each with the
  // "dropped" of its event.
  std::vector<Delivered> deliveredSince(std::size_t changedBefore) {
    const auto changed = m_log.named("monitor.changed");
    // Each delivery must have exactly one matching "monitor.changed" event logged since the mark.
    EXPECT_EQ(changed.size() - changedBefore, m_delivered.size());
    std::vector<Delivered> out = m_delivered;
    // Both bounds keep the indexing in range even when the counts disagree; the mismatch is
    // already reported above.
    for (std::size_t i = 0; i < out.size() && changedBefore + i < changed.size(); ++i) {
      const auto& event = changed[changedBefore + i];
      EXPECT_EQ(event.metrics.at("sources"), static_cast<long>(out[i].sources.size()));
      out[i].dropped = event.metrics.at("dropped");
    }
    return out;
  }

  FakeScheduler m_scheduler;
  // Declared after m_scheduler, so it is initialized from an already constructed clock.
  const FakeScheduler::TimePoint m_start = m_scheduler.now();
  MemoryFileEventStreams m_streams;
  TestEventLog m_log;
  // Declared after the streams, scheduler and log it uses, so it is destroyed before them.
  ChangeMonitor m_monitor{m_streams, m_scheduler, m_log.logger(), kHome};
  std::vector<Delivered> m_delivered;
};

// Timed steps replayed on one monitor. Deliveries come 0.5 s after the last event, each source
// appears once and sorted, and a dropped flag widens its batch to every shallow source.
TEST_F(ChangeMonitorTest, BatchesEventsIntoDebouncedDeliveries) {
  enum class Action { events, stop, start };
  struct Step {
    long atMs;
    Action action;
    std::vector<FileEvent> events;
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<Delivered> expected;
  };
  const FileEvent daemons{"/Library/LaunchDaemons/com.vendor.agent.plist", 0};
  const FileEvent keychain{"/Library/Keychains/System.keychain", 0};
  const std::vector<FileEvent> cycle = {
      daemons,
      keychain,
      {"/var/db/ConfigurationProfiles/Store/x.plist", 0},
      {"/Library/Managed Preferences/com.vendor.plist", 0},
      {"/Library/SystemExtensions/db.plist", 0},
  };
  std::vector<Step> storm;  // every 0.3 s for 5 s
  // Seventeen events, at 0, 300, …, 4800 ms, cycling the five paths. The 4800 ms event (index 16 %
  // 5 = 1, the keychain) opens a third batch, delivered alone at 5.3 s.
  for (long i = 0; i * 300 < 5000; ++i) {
    storm.push_back({i * 300, Action::events, {cycle[static_cast<std::size_t>(i) % cycle.size()]}});
  }
  const Sources cycleSources = {"agents", "certificates", "enrollment", "extensions",
                                "launch", "preferences",  "profiles"};

  // The unrouted case delivers only at 500 ms. The login keychain, a look-alike folder and the
  // keychain folder itself open no batch and do not push the delivery back.
  const std::vector<Case> cases = {
      {"one event", {{0, Action::events, {daemons}}}, {{500, {"agents", "launch"}, 0}}},
      {"several paths in one callback, sorted and each source once",
       {{0, Action::events, {keychain, daemons, daemons}}},
       {{500, {"agents", "certificates", "launch"}, 0}}},
      // The first batch closes 0.5 s after the last event within 2 s of its first (1.8 s); the
      // event at 2.1 s joins it without delaying it. The second opens at 2.4 s, is last put off
      // at 4.2 s, and takes in 4.5 s as well.
      {"a storm",
       storm,
       {{2300, cycleSources, 0}, {4700, cycleSources, 0}, {5300, {"certificates"}, 0}}},
      {"unrouted events neither open nor delay a batch",
       {{0, Action::events, {daemons}},
        {400, Action::events, {{"/Library/Keychains/login.keychain", 0}}},
        {450, Action::events, {{"/Library/LaunchDaemonsOld/x.plist", 0}}},
        {1000, Action::events, {{"/Library/Keychains", 0}}}},
       {{500, {"agents", "launch"}, 0}}},
      {"a dropped callback marks its batch only",
       {{0, Action::events, {{"/", FileEvent::kKernelDropped}}},
        {1000, Action::events, {daemons}},
        {2000, Action::events, {daemons, {"/Library/Keychains", FileEvent::kRootChanged}}},
        {3000, Action::events, {{"/Library/LaunchDaemons", FileEvent::kMustScanSubdirectories}}},
        {4000, Action::events, {{"/", FileEvent::kUserDropped}}},
        // A flag outside the dropped set changes nothing.
        {5000, Action::events, {{"/Library/Keychains/System.keychain", 0x10}}}},
       {{500, kAllShallowSources, 1},
        {1500, {"agents", "launch"}, 0},
        {2500, kAllShallowSources, 1},
        {3500, kAllShallowSources, 1},
        {4500, kAllShallowSources, 1},
        {5500, {"certificates"}, 0}}},
      {"a dropped event in a batch keeps it dropped until delivery",
       {{0, Action::events, {daemons}},
        {100, Action::events, {{"/", FileEvent::kKernelDropped}}},
        {200, Action::events, {keychain}}},
       {{700, kAllShallowSources, 1}}},
      {"stop in the middle of a batch delivers nothing",
       {{0, Action::events, {daemons}},
        {200, Action::stop, {}},
        {300, Action::start, {}},
        {400, Action::events, {keychain}}},
       {{900, {"certificates"}, 0}}},
  };
  // All cases share one monitor and clock. Each starts at the current time, advances 10 s past it
  // so any open batch closes, and stops the monitor.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_delivered.clear();
    const std::size_t changedBefore = m_log.named("monitor.changed").size();
    m_monitor.start(false);
    const long base = elapsedMs();
    for (const Step& step : c.steps) {
      advanceTo(base + step.atMs);
      if (step.action == Action::stop) m_monitor.stop();
      if (step.action == Action::start) m_monitor.start(false);
      if (step.action == Action::events) m_streams.latest()->deliver(step.events);
    }
    // 10 s is past every batch in the table, the storm's last delivery at 5.3 s included.
    advanceTo(base + 10000);
    std::vector<Delivered> expected = c.expected;
    for (Delivered& d : expected) d.atMs += base;
    EXPECT_EQ(deliveredSince(changedBefore), expected);
    m_monitor.stop();
  }
}

// Starting logs the stream's path and root counts and whether it is running. Shallow has 9 paths
// over 9 roots; deep has 17 over 13. A stream that fails to start is kept and logged with running
// 0. A stream that cannot be created logs "monitor.create_failed" with no metrics.
TEST_F(ChangeMonitorTest, StartLogsTheStreamItOpened) {
  struct Case {
    std::string name;
    bool deep;
    bool refuseCreate;
    bool refuseStart;
    std::string event;
    contracts::Metrics metrics;
  };
  const std::vector<Case> cases = {
      {"shallow",
       false,
       false,
       false,
       "monitor.start",
       {{"paths", 9}, {"roots", 9}, {"running", 1}}},
      {"deep", true, false, false, "monitor.start", {{"paths", 17}, {"roots", 13}, {"running", 1}}},
      {"not started",
       false,
       false,
       true,
       "monitor.start",
       {{"paths", 9}, {"roots", 9}, {"running", 0}}},
      {"no stream", true, true, false, "monitor.create_failed", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_streams.refuseCreate = c.refuseCreate;
    m_streams.refuseStart = c.refuseStart;
    m_monitor.start(c.deep);
    const auto events = m_log.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, c.event);
    // The expected pairs are turned into the same map type as the logged metrics, so their order
    // in the case does not matter.
    EXPECT_EQ(events.back().metrics,
              (std::map<std::string, std::int64_t>(c.metrics.begin(), c.metrics.end())));
    EXPECT_EQ(m_monitor.hasStream(), !c.refuseCreate);
    if (!c.refuseCreate) {
      // The opened stream watches the roots computed by ChangeRoutes for the same depth and home
      // folder.
      EXPECT_EQ(m_streams.latest()->roots(), auditcore::ChangeRoutes(c.deep, kHome).roots());
    }
  }
}

// A second start replaces the stream rather than adding one, so two are created but one stays
// alive. A monitor destroyed with a batch open closes its stream, cancels its pending call and
// never delivers.
TEST_F(ChangeMonitorTest, RestartingKeepsOneStreamAndStoppingOrDestroyingEndsIt) {
  m_monitor.start(false);
  m_monitor.start(true);
  EXPECT_EQ(m_streams.alive(), 1);
  EXPECT_EQ(m_streams.created(), 2);
  m_monitor.stop();
  EXPECT_EQ(m_streams.alive(), 0);
  {
    ChangeMonitor other(m_streams, m_scheduler, m_log.logger(), kHome);
    other.onChange = [](const Sources&) { ADD_FAILURE() << "delivered after destruction"; };
    other.start(false);
    // The event opens a batch that is still pending when `other` goes out of scope.
    m_streams.latest()->deliver({{"/Library/LaunchDaemons/x.plist", 0}});
  }
  EXPECT_EQ(m_streams.alive(), 0);
  EXPECT_EQ(m_scheduler.pendingCount(), 0u);
}

// inotify descriptors this process holds.
int inotifyDescriptors() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error).string() == "anon_inode:inotify") ++count;
  }
  return count;
}

// The monitor over real inotify in a temporary tree laid out like the Mac's folders.
class ChangeMonitorOnInotifyTest : public ::testing::Test {
 protected:
  // Creates in the temporary folder the watched folders that must exist for the cases. The user's
  // LaunchAgents sit under Users/me to match kHome.
  ChangeMonitorOnInotifyTest() {
    for (const char* folder :
         {"Library/LaunchDaemons", "Library/Keychains", "Library/Security",
          "Library/Application Support/com.apple.TCC", "private/var/db/ConfigurationProfiles",
          "Users/me/Library/LaunchAgents"}) {
      fs::create_directories(disk(folder));
    }
    m_monitor.onChange = [this](const Sources& sources) {
      m_delivered.push_back(sources);
      m_deliveredAt.push_back(std::chrono::steady_clock::now());
    };
  }
  void TearDown() override { m_log.expectAllAdmitted(); }

  fs::path disk(const std::string& path) const { return m_tree.path() / path; }

  zorvan::testing::TempFolder m_tree;
  QtScheduler m_scheduler;
  InotifyEventStreams m_streams{m_scheduler, InotifyOptions{m_tree.path().string()}};
  TestEventLog m_log;
  ChangeMonitor m_monitor{m_streams, m_scheduler, m_log.logger(), kHome};
  std::vector<Sources> m_delivered;
  std::vector<std::chrono::steady_clock::time_point> m_deliveredAt;
};

// Each case makes one real change and checks the first delivery and its dropped count. Creating or
// removing a watched root marks the batch dropped and delivers every source for that depth. The
// TCC write-ahead log routes only under deep scanning, and its shared-memory file never routes.
TEST_F(ChangeMonitorOnInotifyTest, RoutesRealFileEvents) {
  struct Case {
    std::string name;
    bool deep;
    std::function<void()> change;
    Sources expected;  // empty: the change routes nowhere
    std::int64_t dropped = 0;
  };
  const Sources allDeep = {"agentLogs",  "agents",    "certificates", "enrollment",
                           "extensions", "launch",    "overrides",    "preferences",
                           "profiles",   "systemTCC", "userTCC"};
  const std::vector<Case> cases = {
      {"a file in LaunchDaemons",
       false,
       [&] { writeFile(disk("Library/LaunchDaemons/com.vendor.plist")); },
       {"agents", "launch"}},
      {"the system keychain",
       false,
       [&] { writeFile(disk("Library/Keychains/System.keychain")); },
       {"certificates"}},
      {"a sibling of the system keychain",
       false,
       [&] { writeFile(disk("Library/Keychains/login.keychain")); },
       {}},
      {"the profile store",
       false,
       [&] { writeFile(disk("private/var/db/ConfigurationProfiles/Settings")); },
       {"enrollment", "profiles"}},
      {"the user's own launch agents",
       false,
       [&] { writeFile(disk("Users/me/Library/LaunchAgents/com.me.plist")); },
       {"agents", "launch"}},
      {"a file in a new subfolder",
       false,
       [&] {
         fs::create_directories(disk("Library/LaunchDaemons/vendor/nested"));
         writeFile(disk("Library/LaunchDaemons/vendor/nested/agent.plist"));
       },
       {"agents", "launch"}},
      {"a root created after start", false,
       [&] { fs::create_directories(disk("Library/Security/Trust Settings")); }, kAllShallowSources,
       1},
      {"a root removed", false, [&] { fs::remove_all(disk("Library/LaunchDaemons")); },
       kAllShallowSources, 1},
      {"the privacy database's write-ahead log under deep scanning",
       true,
       [&] { writeFile(disk("Library/Application Support/com.apple.TCC/TCC.db-wal")); },
       {"systemTCC"}},
      {"its shared-memory file",
       true,
       [&] { writeFile(disk("Library/Application Support/com.apple.TCC/TCC.db-shm")); },
       {}},
      {"the write-ahead log without deep scanning",
       false,
       [&] { writeFile(disk("Library/Application Support/com.apple.TCC/TCC.db-wal")); },
       {}},
      {"a root removed under deep scanning", true,
       [&] { fs::remove_all(disk("Library/Application Support/com.apple.TCC")); }, allDeep, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_delivered.clear();
    m_deliveredAt.clear();
    m_monitor.start(c.deep);
    ASSERT_TRUE(m_monitor.hasStream());
    const auto changedBefore = m_log.named("monitor.changed").size();
    const auto changedAt = std::chrono::steady_clock::now();
    c.change();
    Sources expected = c.expected;
    // A change that delivers nothing can only be shown by what comes next: a routed marker write
    // whose sources alone must appear in the first delivery.
    if (expected.empty()) {
      // A change that routes nowhere, then one that does: the first delivery holds only the
      // second's sources.
      writeFile(disk("Users/me/Library/LaunchAgents/marker.plist"));
      expected = {"agents", "launch"};
    }
    ASSERT_TRUE(waitUntil([&] { return !m_delivered.empty(); }));
    EXPECT_EQ(m_delivered.front(), expected);
    // Normally 0.65 s after the change; the upper bound leaves room for a busy machine.
    EXPECT_GE(m_deliveredAt.front() - changedAt, ChangeMonitor::kQuiet);
    EXPECT_LT(m_deliveredAt.front() - changedAt, std::chrono::seconds(10));
    const auto changed = m_log.named("monitor.changed");
    ASSERT_GT(changed.size(), changedBefore);
    EXPECT_EQ(changed[changedBefore].metrics.at("dropped"), c.dropped);
    m_monitor.stop();
  }
}

// Restarting closes the old inotify descriptor, so running costs exactly one, and stop() returns
// it.
TEST_F(ChangeMonitorOnInotifyTest, HoldsOneInotifyDescriptorWhileRunning) {
  const int before = inotifyDescriptors();
  m_monitor.start(false);
  m_monitor.start(true);
  EXPECT_EQ(inotifyDescriptors(), before + 1);
  m_monitor.stop();
  EXPECT_EQ(inotifyDescriptors(), before);
}

}  // namespace
}  // namespace zorvan::shell
