// FileVault: one question to fdesetup per task ("status", "haspersonalrecoverykey",
// "hasinstitutionalrecoverykey"), at most one "disk" row whose kind is the question word.
#pragma once

#include <string>
#include <string_view>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/scan_context.h"

namespace zorvan::worker {

// Reads the tool's answer into a "yes", "no" or "pending" row; only while the record is "ok".
void fileVault(Probe& probe, std::string_view word, std::string_view text);

void probeFileVault(Probe& probe, const ScanContext& context, const std::string& word);

}  // namespace zorvan::worker
