// The worker's probe tasks: which probe answers for which source of the protocol, and which run
// only in a deep scan. The one place that knows every probe; the scheduler below it knows none.
#pragma once

#include <string>
#include <vector>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/scan_context.h"
#include "worker/coreworker/audit/model/scheduler.h"

namespace zorvan::worker {

// The fifteen tasks, one per probe source, in the order they are started.
std::vector<Task> taskTable();

// runTasks over the task table.
std::vector<Probe> scan(const ScanContext& context, bool deep,
                        const std::vector<std::string>& sources);

// runTasksSerialised over the task table.
std::vector<std::string> scanSerialised(const ScanContext& context, bool deep,
                                        const std::vector<std::string>& sources,
                                        const ProbeSerialiser& serialise);

}  // namespace zorvan::worker
