// Privacy-preference rules (which client may use which privacy service) as configuration
// payloads and the management overrides file state them, turned into "permission" rows.
#pragma once

#include <string>
#include <string_view>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/rules.h"
#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

// Who may do what, the same in every source: digest(client NUL service NUL receiver), where the
// receiver counts only for "AppleEvents" and "UNUSED" stands for no receiver.
std::string subjectKey(std::string_view client, std::string_view service,
                       std::string_view receiver);

// The service word without the prefix the privacy database gives it ("kTCCService" followed by
// the name).
std::string serviceName(std::string_view word);

// Walks a payload or overrides dictionary for privacy rules and adds one "privacy"/"permission"
// row per distinct rule, keyed origin + "|" + subject; returns how many rows it added.
// - Dictionaries are walked in key order, down to 32 levels; deeper nesting, or more than 3000
//   rows from one call, sets "limit" and reads no further.
// - A rule without a client (none named, none in its code requirement) or with a malformed
//   service adds an error and counts "pppc_incomplete".
// - A payload can only deny camera, microphone, screen capture and input monitoring; an "allow"
//   for these reads "unconfirmed".
// - The same rule twice gives one row; the same subject with another decision or requirement
//   gives a second row and counts "pppc_overlapping".
// Counters: "services_containers", "pppc_incomplete", "pppc_overlapping", "pppc_unknown",
// "pppc_rules".
int parseServices(Probe& probe, const Rules& rules, const Dict& dict, std::string_view origin);

}  // namespace zorvan::worker
