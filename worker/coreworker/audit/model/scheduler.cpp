#include "worker/coreworker/audit/model/scheduler.h"

#include <algorithm>
#include <mutex>
#include <semaphore>
#include <set>
#include <thread>

#include "protocol/Wire.h"

namespace zorvan::worker {

namespace {

void finish(Probe& probe, bool brokeDown, Clock::time_point start) {
  if (brokeDown) {
    probe.status = Status::format;
    ++probe.errors;
    probe.rows.clear();
  }
  if (probe.rows.size() > protocol::kMaxRows) {
    probe.rows.resize(protocol::kMaxRows);
    probe.status = Status::limit;
  }
  std::stable_sort(probe.rows.begin(), probe.rows.end(),
                   [](const Finding& a, const Finding& b) { return a.id < b.id; });
  probe.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

namespace {

// Runs the selected tasks and keeps, for each, what `keep` makes of its final record, sorted by
// source. `keep` runs in the task's own thread.
template <typename Kept, typename Keep>
std::vector<Kept> runSelected(const std::vector<Task>& tasks, const ScanContext& context, bool deep,
                              const std::vector<std::string>& sources, const Keep& keep) {
  const std::set<std::string> requested(sources.begin(), sources.end());
  std::counting_semaphore<kProbeSlots> slots(kProbeSlots);
  std::mutex resultsLock;
  std::vector<std::pair<std::string, Kept>> results;
  std::vector<std::jthread> workers;

  for (const Task& task : tasks) {
    if (!requested.empty() && !requested.contains(task.id)) continue;
    workers.emplace_back([&, &task = task] {
      slots.acquire();
      Probe probe;
      probe.source = task.id;
      const auto start = Clock::now();
      bool brokeDown = false;
      if (task.deep && !deep) {
        probe.status = Status::off;
      } else {
        try {
          task.probe(probe, context);
        } catch (...) {
          brokeDown = true;
        }
      }
      finish(probe, brokeDown, start);
      std::string source = probe.source;
      Kept kept = keep(std::move(probe));
      {
        std::lock_guard lock(resultsLock);
        results.emplace_back(std::move(source), std::move(kept));
      }
      slots.release();
    });
  }
  workers.clear();  // joins

  std::sort(results.begin(), results.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Kept> out;
  out.reserve(results.size());
  for (auto& [source, kept] : results) out.push_back(std::move(kept));
  return out;
}

}  // namespace

std::vector<Probe> runTasks(const std::vector<Task>& tasks, const ScanContext& context, bool deep,
                            const std::vector<std::string>& sources) {
  return runSelected<Probe>(tasks, context, deep, sources, [](Probe probe) { return probe; });
}

std::vector<std::string> runTasksSerialised(const std::vector<Task>& tasks,
                                            const ScanContext& context, bool deep,
                                            const std::vector<std::string>& sources,
                                            const ProbeSerialiser& serialise) {
  return runSelected<std::string>(tasks, context, deep, sources,
                                  [&](Probe probe) { return serialise(probe); });
}

}  // namespace zorvan::worker
