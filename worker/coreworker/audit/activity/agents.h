// The task "agents": which vendors' agent files are installed, whether the declarative device
// management metadata folder has content, and which agent-related processes run (processes.h).
// Paths are looked up following links; a refused look-up is an error ("partial"), a missing one
// is nothing. When the process list cannot be had, its status stands and the file rows stay.
#pragma once

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/scan_context.h"

namespace zorvan::worker {

void probeAgents(Probe& probe, const ScanContext& context);

}  // namespace zorvan::worker
