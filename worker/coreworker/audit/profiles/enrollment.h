// The "enrollment" task: whether this Mac is enrolled in device management, whether through
// automated device enrollment, and by which server, organisation and vendor.
#pragma once

#include <string_view>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/scan_context.h"

namespace zorvan::worker {

// Reads the text of `profiles status -type enrollment` into a "dep" and an "enrollment" row
// (category "profiles"), each only when its line was seen; does nothing unless the record is
// "ok". Lines whose label says the same thing twice with different answers give "unknown" and
// "enrollment_conflict". An enrollment "yes" carries the server host and organisation when the
// text names exactly one of each. A text without a readable "MDM enrollment" answer turns the
// record to "format".
void enrollment(Probe& probe, std::string_view text);

// The task: the status command, then the cached enrollment record for a missing organisation.
void probeEnrollment(Probe& probe, const ScanContext& context);

}  // namespace zorvan::worker
