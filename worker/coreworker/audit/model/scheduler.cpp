#include "worker/coreworker/audit/model/scheduler.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <semaphore>
#include <set>
#include <thread>

#include "protocol/Wire.h"

namespace zorvan::worker {

namespace {

// A stable sort by id. Sorting the rows themselves would move each of them (a dozen strings) about
// log n times; this sorts their places and then moves every row once, along the permutation's
// cycles.
void sortById(std::vector<Finding>& rows) {
  std::vector<std::size_t> from(rows.size());  // from[i]: where the row for place i is now
  std::iota(from.begin(), from.end(), std::size_t{0});
  std::stable_sort(from.begin(), from.end(),
                   [&rows](std::size_t a, std::size_t b) { return rows[a].id < rows[b].id; });
  for (std::size_t start = 0; start < from.size(); ++start) {
    if (from[start] == start) continue;
    Finding held = std::move(rows[start]);
    std::size_t place = start;
    while (from[place] != start) {
      const std::size_t next = from[place];
      rows[place] = std::move(rows[next]);
      from[place] = place;
      place = next;
    }
    rows[place] = std::move(held);
    from[place] = place;
  }
}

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
  sortById(probe.rows);
  probe.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

namespace {

// Runs the selected tasks and keeps, for each, what `keep` makes of its final record, sorted by
// source. `keep` runs in the task's own thread; it may take the record's rows, and what it leaves
// of their room goes to a task still waiting for its slot.
template <typename Kept, typename Keep>
std::vector<Kept> runSelected(const std::vector<Task>& tasks, const ScanContext& context, bool deep,
                              const std::vector<std::string>& sources, const Keep& keep) {
  const std::set<std::string> requested(sources.begin(), sources.end());
  const auto selected = [&](const Task& task) {
    return requested.empty() || requested.contains(task.id);
  };
  std::counting_semaphore<kProbeSlots> slots(kProbeSlots);
  std::mutex resultsLock;  // guards results, waiting and rooms
  std::vector<std::pair<std::string, Kept>> results;
  // The row rooms of finished records, for the tasks that have yet to start: a record that takes
  // one writes its rows into memory already in use rather than into fresh pages, each of which
  // costs a page fault. Never more rooms than waiting tasks, so none outlives its use.
  auto waiting = static_cast<std::size_t>(std::count_if(tasks.begin(), tasks.end(), selected));
  std::vector<std::vector<Finding>> rooms;
  std::vector<std::jthread> workers;

  for (const Task& task : tasks) {
    if (!selected(task)) continue;
    workers.emplace_back([&, &task = task] {
      slots.acquire();
      Probe probe;
      {
        std::lock_guard lock(resultsLock);
        --waiting;
        if (!rooms.empty()) {
          probe.rows = std::move(rooms.back());
          rooms.pop_back();
        }
      }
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
      Kept kept = keep(probe);
      probe.rows.clear();
      {
        std::lock_guard lock(resultsLock);
        results.emplace_back(std::move(source), std::move(kept));
        if (probe.rows.capacity() > 0 && rooms.size() < waiting) {
          rooms.push_back(std::move(probe.rows));
        }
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
  return runSelected<Probe>(tasks, context, deep, sources,
                            [](Probe& probe) { return std::move(probe); });
}

std::vector<std::string> runTasksSerialised(const std::vector<Task>& tasks,
                                            const ScanContext& context, bool deep,
                                            const std::vector<std::string>& sources,
                                            const ProbeSerialiser& serialise) {
  return runSelected<std::string>(tasks, context, deep, sources,
                                  [&](const Probe& probe) { return serialise(probe); });
}

}  // namespace zorvan::worker
