// The "systemTCC" and "userTCC" tasks: the decisions stored in the system's and the user's
// privacy databases, read through the sqlite3 tool (read-only, safe mode, no init file) because
// the user's database can be written by any of the user's processes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "worker/coreworker/audit/model/deadline.h"
#include "worker/coreworker/audit/model/host.h"
#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/rules.h"
#include "worker/coreworker/audit/model/scan_context.h"

namespace zorvan::worker {

inline constexpr std::string_view kPrivacyDatabase =
    "/Library/Application Support/com.apple.TCC/TCC.db";

// The arguments of one sqlite3 run over the database with the given SQL text.
std::vector<std::string> sqliteArguments(const std::string& database, const std::string& sql);

// The query over the access table for the columns the schema has, read by name:
// "auth_value" (current) or else "allowed" (legacy, as 2*allowed), "auth_reason",
// "indirect_object_identifier". Nothing when the schema has neither decision column.
// Counts "modern_schema", "legacy_schema", "has_auth_reason", "indirect_target".
std::optional<std::string> accessQuery(Probe& probe, std::string_view columnsJson);

// Turns the JSON rows of the access query into "privacy" rows of kind "user", "managed" or
// "local"; only for an "ok" record with output. Invalid UTF-8 is repaired before reading, so one
// bad name cannot hide the rest. A row without service, client or decision turns the record to
// "format" and is skipped; the others are still read.
void parseTCC(Probe& probe, const Rules& rules, std::string_view output);

// One database: never follows a symbolic link in its place; a missing file is "missing".
void tcc(Probe& probe, const Host& host, const Rules& rules, const Deadline& deadline,
         const std::string& path);

void probeSystemTCC(Probe& probe, const ScanContext& context);
void probeUserTCC(Probe& probe, const ScanContext& context);

}  // namespace zorvan::worker
