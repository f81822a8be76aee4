#include "worker/coreworker/audit/model/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

#include "worker/coreworker/audit/model/text.h"
#include "worker/coreworker/tasks.h"

namespace zorvan::worker {
namespace {

using namespace std::string_literals;

class MissingTools final : public CommandRunner {
 public:
  RunResult run(const Deadline&, Clock::duration, const std::string&,
                const std::vector<std::string>&) const override {
    return RunResult{"", "", -1, Status::missing};
  }
};

struct Fixture {
  MissingTools runner;
  Host host;
  Rules rules;
  Fixture() { host.runner = &runner; }
  ScanContext context() const {
    return ScanContext{host, rules, Deadline::in(std::chrono::seconds(25)), {}};
  }
};

std::vector<std::string> sourcesOf(const std::vector<Probe>& probes) {
  std::vector<std::string> out;
  for (const auto& p : probes) out.push_back(p.source);
  return out;
}

TEST(Scheduler, RunsAllFifteenTasksSortedBySource) {
  Fixture f;
  const auto probes = scan(f.context(), true, {});
  EXPECT_EQ(sourcesOf(probes),
            (std::vector<std::string>{
                "agentLogs", "agents", "btm", "certificates", "enrollment", "extensions",
                "fv.hasinstitutionalrecoverykey", "fv.haspersonalrecoverykey", "fv.status",
                "launch", "overrides", "preferences", "profiles", "systemTCC", "userTCC"}));
  for (const auto& p : probes) EXPECT_NE(p.status, Status::off) << p.source;
}

TEST(Scheduler, DeepTasksAreOffWithoutDeep) {
  Fixture f;
  const auto probes = scan(f.context(), false, {});
  ASSERT_EQ(probes.size(), 15u);
  std::vector<std::string> off;
  for (const auto& p : probes) {
    if (p.status != Status::off) continue;
    off.push_back(p.source);
    EXPECT_TRUE(p.rows.empty());
    EXPECT_EQ(p.exit, 0);
    EXPECT_EQ(p.read, 0);
    EXPECT_EQ(p.errors, 0);
  }
  EXPECT_EQ(off,
            (std::vector<std::string>{"agentLogs", "btm", "overrides", "systemTCC", "userTCC"}));
}

TEST(Scheduler, SelectsRequestedSourcesOnce) {
  Fixture f;
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
      {{"btm"}, {"btm"}},
      {{"fv.status", "fv.status"}, {"fv.status"}},
      {{"nosuchtask"}, {}},
      {{"userTCC", "agents", "bogus"}, {"agents", "userTCC"}},
  };
  for (const auto& [sources, want] : cases) {
    EXPECT_EQ(sourcesOf(scan(f.context(), false, sources)), want);
  }
}

TEST(Scheduler, CapsRowsAtThreeThousandKeepingTheFirstAdded) {
  Fixture f;
  const std::vector<Task> tasks = {{"many", false, [](Probe& p, const ScanContext&) {
                                      for (int i = 0; i < 3500; ++i) {
                                        p.add({.category = "agents",
                                               .kind = "agent",
                                               .key = std::to_string(i),
                                               .state = "installed"});
                                      }
                                    }}};
  const auto probes = runTasks(tasks, f.context(), false, {});
  ASSERT_EQ(probes.size(), 1u);
  const Probe& p = probes[0];
  EXPECT_EQ(p.status, Status::limit);
  ASSERT_EQ(p.rows.size(), 3000u);
  std::set<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    expected.insert(digest("many\0agents\0agent\0"s + std::to_string(i)));
  }
  std::set<std::string> got;
  for (std::size_t i = 0; i < p.rows.size(); ++i) {
    got.insert(p.rows[i].id);
    if (i > 0) {
      EXPECT_LE(p.rows[i - 1].id, p.rows[i].id);
    }
  }
  EXPECT_EQ(got, expected);
}

TEST(Scheduler, RowsWithTheSameIdentityKeepTheirOrder) {
  Fixture f;
  const std::vector<Task> tasks = {
      {"t", false, [](Probe& p, const ScanContext&) {
         p.add({.category = "disk",
                .kind = "status",
                .key = "z",
                .name = "second-key",
                .state = "yes"});
         p.add({.category = "disk", .kind = "status", .key = "k", .name = "first", .state = "yes"});
         p.add(
             {.category = "disk", .kind = "status", .key = "k", .name = "second", .state = "yes"});
       }}};
  const auto rows = runTasks(tasks, f.context(), false, {})[0].rows;
  const std::string k = digest("t\0disk\0status\0k"s);
  std::vector<std::string> sameKey;
  for (const auto& r : rows) {
    if (r.id == k) sameKey.push_back(r.name);
  }
  EXPECT_EQ(sameKey, (std::vector<std::string>{"first", "second"}));
}

TEST(Scheduler, SortsManyRowsByIdentityKeepingTheOrderOfEqualOnes) {
  // Seven identities over many rows, added in an order unrelated to their ids: the record must
  // come out as a stable sort of the rows as added.
  Fixture f;
  std::vector<Finding> added;
  const std::vector<Task> tasks = {{"t", false, [&added](Probe& p, const ScanContext&) {
                                      for (int i = 0; i < 500; ++i) {
                                        const std::string name = std::to_string(i);
                                        p.add({.category = "disk",
                                               .kind = "status",
                                               .key = std::to_string((i * 5) % 7),
                                               .name = name,
                                               .state = "yes"});
                                      }
                                      added = p.rows;
                                    }}};
  const auto rows = runTasks(tasks, f.context(), false, {})[0].rows;
  std::stable_sort(added.begin(), added.end(),
                   [](const Finding& a, const Finding& b) { return a.id < b.id; });
  EXPECT_EQ(rows, added);
}

TEST(Scheduler, ABreakdownKeepsCountersAndDropsRows) {
  Fixture f;
  const std::vector<Task> tasks = {
      {"t", false, [](Probe& p, const ScanContext&) {
         p.add({.category = "disk", .kind = "status", .key = "k", .state = "yes"});
         p.count("seen");
         p.bytes = 42;
         p.exit = 3;
         p.read = 2;
         throw std::out_of_range("index");
       }}};
  const Probe p = runTasks(tasks, f.context(), false, {})[0];
  EXPECT_EQ(p.status, Status::format);
  EXPECT_TRUE(p.rows.empty());
  EXPECT_EQ(p.errors, 1);
  EXPECT_EQ(p.counters, (std::map<std::string, std::int64_t>{{"seen", 1}}));
  EXPECT_EQ(p.bytes, 42);
  EXPECT_EQ(p.exit, 3);
  EXPECT_EQ(p.read, 2);
}

TEST(Scheduler, AtMostFiveProbesWorkAtOnce) {
  Fixture f;
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
  std::vector<Task> tasks;
  for (int i = 0; i < 12; ++i) {
    tasks.push_back({"t" + std::to_string(i), false, [&](Probe&, const ScanContext&) {
                       const int now = ++running;
                       int seen = peak.load();
                       while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                       }
                       std::this_thread::sleep_for(std::chrono::milliseconds(30));
                       --running;
                     }});
  }
  const auto probes = runTasks(tasks, f.context(), false, {});
  EXPECT_EQ(probes.size(), 12u);
  EXPECT_EQ(peak.load(), kProbeSlots);
}

TEST(Scheduler, EachRecordHoldsOnlyItsOwnRowsWhenRecordsFollowOneAnother) {
  Fixture f;
  std::vector<Task> tasks;
  for (int i = 0; i < 4 * kProbeSlots; ++i) {
    const std::string id = "t" + std::to_string(100 + i);
    tasks.push_back({id, false, [id, rows = (i % 4) * 50](Probe& probe, const ScanContext&) {
                       for (int r = 0; r < rows; ++r) {
                         probe.add({.category = "agents", .key = std::to_string(r), .name = id});
                       }
                     }});
  }
  const auto records = runTasksSerialised(tasks, f.context(), false, {}, [](const Probe& probe) {
    std::string text = probe.source + ":" + std::to_string(probe.rows.size());
    for (const Finding& row : probe.rows) {
      if (row.name != probe.source) text += " " + row.name;
    }
    return text;
  });
  ASSERT_EQ(records.size(), tasks.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i], tasks[i].id + ":" + std::to_string((i % 4) * 50));
  }
}

TEST(Scheduler, MeasuresTheProbesOwnTime) {
  Fixture f;
  const std::vector<Task> tasks = {{"slow", false, [](Probe&, const ScanContext&) {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(60));
                                    }}};
  const Probe p = runTasks(tasks, f.context(), false, {})[0];
  EXPECT_GE(p.ms, 60);
  EXPECT_LT(p.ms, 5000);
}

}  // namespace
}  // namespace zorvan::worker
