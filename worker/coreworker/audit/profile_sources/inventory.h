// The "profiles" task: the configuration profiles installed on this Mac. The profiles tool's
// property list is the main source; when it shows no device profiles, the system report's list
// is merged in.
#pragma once

#include <string_view>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/scan_context.h"
#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

inline constexpr auto kSystemReportLimit = std::chrono::seconds(8);

// The profiles tool's message for a Mac without profiles (and not a property list).
bool noProfiles(std::string_view output);

// Appends each profile of the supplement under its scope unless the inventory already knows it
// by its lower-cased UUID or identifier ("supplement_added", else "supplement_duplicates").
void mergeSystemProfiles(Probe& probe, Dict& inventory, Dict supplement);

// The task body. The system report (8 s, its own bookkeeping in "supplement_ms",
// "supplement_exit", "supplement_failed") is consulted unless the profiles tool listed
// device-level profiles; when it replaces a failed primary read the record is "partial" and
// counts "primary_failed".
void profileInventory(Probe& probe, const ScanContext& context);

}  // namespace zorvan::worker
