// Running the probe tasks of one request: at most five at a time, every one finishing with a
// record, whatever happens inside it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/scan_context.h"

namespace zorvan::worker {

inline constexpr int kProbeSlots = 5;

struct Task {
  std::string id;
  bool deep = false;  // runs only when the request asks for a deep scan
  ProbeFunction probe;
};

// Runs the selected tasks (all when `sources` is empty; unknown identifiers select nothing) and
// returns their records sorted by source. A probe that throws leaves a "format" record without
// rows; more than protocol::kMaxRows rows keep the first ones and turn the status to "limit".
std::vector<Probe> runTasks(const std::vector<Task>& tasks, const ScanContext& context, bool deep,
                            const std::vector<std::string>& sources);

using ProbeSerialiser = std::function<std::string(const Probe&)>;

// The same run, but each final record is handed to `serialise` in its own task thread as soon as
// it is done and only the text it returns is kept (the rows are dropped there and then, and the
// room they took serves a task that has yet to start); the texts come back in source order.
// `serialise` is called from up to kProbeSlots threads at once.
std::vector<std::string> runTasksSerialised(const std::vector<Task>& tasks,
                                            const ScanContext& context, bool deep,
                                            const std::vector<std::string>& sources,
                                            const ProbeSerialiser& serialise);

}  // namespace zorvan::worker
