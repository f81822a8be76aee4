// Running a command on behalf of a probe, with the record's bookkeeping.
#pragma once

#include <string>
#include <vector>

#include "worker/coreworker/audit/model/deadline.h"
#include "worker/coreworker/audit/model/host.h"
#include "worker/coreworker/audit/model/probe.h"

namespace zorvan::worker {

inline constexpr auto kCommandLimit = std::chrono::seconds(8);

// Runs the program for at most 8 s (and never past the deadline). The record's status becomes the
// run's status, `exit` its exit code, `bytes` grows by the output length; an "ok" run counts as
// read, any other as an error with the counter "cmd_<status>". Returns standard output.
std::string cmd(Probe& probe, const Host& host, const Deadline& deadline,
                const std::string& program, const std::vector<std::string>& args);

}  // namespace zorvan::worker
