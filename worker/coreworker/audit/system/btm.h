// Background items from the background task management dump (`sfltool dumpbtm`). Rows of kind
// "background" in "extensions": items that management locked, items switched off, and launch
// items; other enabled items make no row.
#pragma once

#include <string_view>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/rules.h"
#include "worker/coreworker/audit/model/scan_context.h"

namespace zorvan::worker {

// Rows from the dump's text; only while the record is "ok". A dump in which no item has a
// disposition, and that does not say "0 items", is "format".
void parseBtm(Probe& probe, const Rules& rules, std::string_view text);

// The task "btm".
void probeBtm(Probe& probe, const ScanContext& context);

}  // namespace zorvan::worker
