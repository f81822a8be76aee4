// The task "agentLogs": the tails of the management agents' own log files, read for script runs,
// policy runs and check-ins. Rows "scriptEvent", "policy" and "checkin" in "agents", newest
// first, each with the event's local date and time when the line's time stamp could be read.
//
// Files only (opened without following a final link); the scan deadline is not used. Of each
// file at most the last 256 KiB are read, without the partial first line.
#pragma once

#include <cstdint>
#include <string_view>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/scan_context.h"

namespace zorvan::worker {

inline constexpr std::int64_t kLogTail = 256 * 1024;
inline constexpr std::int64_t kMaxEventAge = 30 * 24 * 60 * 60;

// Rows from the lines of one log. Lines older than 30 days before `now` make no row; lines whose
// time cannot be read, or lies ahead of now, make a row without time.
void parseAgentLogAt(Probe& probe, std::string_view vendor, std::string_view text,
                     std::int64_t now);

// The kept tail of a log file's bytes, given its start offset in the file: everything after the
// first line break when the read did not start at the beginning.
std::string_view logTail(std::string_view bytes, bool startsMidFile);

void probeAgentLogs(Probe& probe, const ScanContext& context);

}  // namespace zorvan::worker
