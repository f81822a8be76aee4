// Running the probe tasks of one request: at most five at a time, every one finishing with a
// record, whatever happens inside it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "probe.h"
#include "scan_context.h"

namespace zorvan::worker {

inline constexpr int kProbeSlots = 5;

struct Task {
  std::string id;
  bool deep = false;  // runs only when the request asks for a deep scan
  ProbeFunction probe;
};

// The fifteen tasks, in the order they are started.
std::vector<Task> taskTable();

// Runs the selected tasks (all when `sources` is empty; unknown identifiers select nothing) and
// returns their records sorted by source. A probe that throws leaves a "format" record without
// rows; more than 3000 rows keep the first 3000 and turn the status to "limit".
std::vector<Probe> runTasks(const std::vector<Task>& tasks, const ScanContext& context, bool deep,
                            const std::vector<std::string>& sources);

// runTasks over the task table. `rules` is the catalog payload of the request: already applied
// to context.rules, it is not read by any task.
std::vector<Probe> Scan(const ScanContext& context, std::string_view rules, bool deep,
                        const std::vector<std::string>& sources);

}  // namespace zorvan::worker
