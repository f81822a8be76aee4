// The process list (`ps -axo pid=,ppid=,uid=,etime=,comm=`) read for management agents, remote
// desktop, the management daemon, and script interpreters that an agent started.
#pragma once

#include <string_view>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/rules.h"

namespace zorvan::worker {

// How many parents up an interpreter's agent may be.
inline constexpr int kMaxParentSteps = 6;

// Rows "process" (agent), "remoteDesktop" and "ddm" per line, then one "script" row per
// interpreter whose parent chain reaches an agent within kMaxParentSteps. Lines need five fields
// and a numeric pid; a command path may contain blanks. No process at all is "format".
void parseProcesses(Probe& probe, const Rules& rules, std::string_view text);

}  // namespace zorvan::worker
