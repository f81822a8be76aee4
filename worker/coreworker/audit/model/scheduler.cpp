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

std::vector<Probe> runTasks(const std::vector<Task>& tasks, const ScanContext& context, bool deep,
                            const std::vector<std::string>& sources) {
  const std::set<std::string> requested(sources.begin(), sources.end());
  std::counting_semaphore<kProbeSlots> slots(kProbeSlots);
  std::mutex resultsLock;
  std::vector<Probe> results;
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
      {
        std::lock_guard lock(resultsLock);
        results.push_back(std::move(probe));
      }
      slots.release();
    });
  }
  workers.clear();  // joins

  std::sort(results.begin(), results.end(),
            [](const Probe& a, const Probe& b) { return a.source < b.source; });
  return results;
}

}  // namespace zorvan::worker
