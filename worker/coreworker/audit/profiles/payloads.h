// Turning a configuration-profile inventory into rows: one "profile" row per profile, one row per
// payload classified by the classification policy, the management identity and device-lock and
// erase rights of an MDM payload, and the permissions of privacy-preference payloads.
#pragma once

#include <string>

#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/rules.h"
#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

// A dictionary as compact JSON with keys in byte order at every level, so that an unchanged
// profile keeps its digest from run to run. Data is written as lower-case hex, dates as seconds
// since 1970; invalid UTF-8 becomes U+FFFD.
std::string canonicalJson(const Value& value);
std::string canonicalJson(const Dict& dict);

// Reads an inventory tree (scope key -> list of profiles, or any nesting of profiles, payloads,
// "ProfileItems" and "PayloadContent") down to 32 levels; deeper nesting is cut off without
// error. Counts the scopes ("scope_device", "scope_user", "scope_unknown"), profiles and
// payloads. A tree with content but not one profile or row turns an "ok" record to "format"; an
// "ok" record that met errors ends "partial".
void parseProfileRoot(Probe& probe, const Rules& rules, const Dict& inventory);

}  // namespace zorvan::worker
