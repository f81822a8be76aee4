// What a probe is handed when it runs: the machine, the rules, the scan deadline and the admin
// trust settings of the request.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "worker/coreworker/audit/model/deadline.h"
#include "worker/coreworker/audit/model/host.h"
#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/rules.h"

namespace zorvan::worker {

// Certificate digest (lower-case hex SHA-256 of the DER bytes) -> "trusted", "limited" or "deny".
using AdminTrust = std::map<std::string, std::string>;

struct ScanContext {
  const Host& host;
  const Rules& rules;
  Deadline deadline;
  // Absent when the caller could not read the trust settings; empty when there are none.
  std::optional<AdminTrust> adminTrust;
};

using ProbeFunction = std::function<void(Probe&, const ScanContext&)>;

}  // namespace zorvan::worker
