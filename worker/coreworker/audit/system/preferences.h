// Managed preferences that management pushed to the Mac, and the managed settings file of an AI
// coding tool. Rows in "preferences": one per non-empty domain file, and one per setting that
// matters to the user (forced browser extensions, browser reporting, private browsing switched
// off, gateway switches the user cannot turn off, redirected AI endpoints).
//
// Folders: /Library/Managed Preferences and its subfolder named for the current user (only when
// the account name is usable as one path element). Files only; the scan deadline is not used.
#pragma once

#include <string>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/rules.h"
#include "worker/coreworker/audit/model/scan_context.h"
#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

// The rows of one preference domain. `key` identifies the file ("0/com.x.plist" or
// "managed-settings"); setting rows are keyed by `key` followed directly by the setting name.
void preference(Probe& probe, const Rules& rules, const std::string& key, const std::string& domain,
                const Dict& dict);

// The task "preferences".
void probePreferences(Probe& probe, const ScanContext& context);

}  // namespace zorvan::worker
