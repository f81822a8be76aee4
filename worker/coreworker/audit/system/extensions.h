// System, network and endpoint-security extensions: from the system's extension database, or
// from `systemextensionsctl list` when the database cannot be used. Rows in "extensions".
#pragma once

#include <string>
#include <string_view>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/rules.h"
#include "worker/coreworker/audit/model/scan_context.h"
#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

// "network", "endpoint" or "systemExtension" from an extension's category text.
std::string extensionKind(std::string_view category);

// One row for an extension (state "active", "pending" or "inactive"), with its team's apps. An
// empty identifier only counts an error.
void extension(Probe& probe, const Rules& rules, std::string_view identifier, std::string_view team,
               std::string_view category, std::string_view state);

// Rows from the decoded database. True when every entry made a row (the caller then trusts the
// database); false when the list is missing or empty, or some entry was not understood. On false
// the record is left as it was found: no rows, errors and counters as before.
bool readExtensionDatabase(Probe& probe, const Rules& rules, const Dict& database);

// Rows from the tool's listing; only while the record is "ok". A count line that disagrees with
// the rows makes "partial"; no count line and no rows make "format".
void parseExtensions(Probe& probe, const Rules& rules, std::string_view text);

// The task "extensions": /Library/SystemExtensions/db.plist, else the tool.
void probeExtensions(Probe& probe, const ScanContext& context);

}  // namespace zorvan::worker
