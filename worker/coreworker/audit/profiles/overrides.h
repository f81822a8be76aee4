// The "overrides" task: the privacy decisions that device management wrote into the overrides
// file, read as privacy-preference rules with the origin "override". Reads one file; it does not
// start commands and so does not watch the scan deadline.
#pragma once

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/rules.h"
#include "worker/coreworker/audit/model/scan_context.h"
#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

inline constexpr std::string_view kOverridesFile =
    "/Library/Application Support/com.apple.TCC/MDMOverrides.plist";

// Rows from a decoded overrides file. A file that yields no rule is "format" unless its only
// content is an empty "Services" dictionary (nothing overridden).
void overrides(Probe& probe, const Rules& rules, const Dict& file);

void probeOverrides(Probe& probe, const ScanContext& context);

}  // namespace zorvan::worker
