// The answer's JSON, written straight into a string: compact, keys in the record layouts'
// order, and every text escaped as the application reads it safely.
//
// Texts: '"' and '\' escaped; control characters as \b \f \n \r \t or \u00xx (lower-case hex);
// "<", ">", "&", U+2028 and U+2029 as \u003c, \u003e, \u0026, \u2028 and \u2029 (the answer may
// end up inside HTML or a script); invalid UTF-8 replaced by U+FFFD, one for each maximal
// sequence that starts like a character but breaks off (so "\xE2\x82A" becomes U+FFFD "A", and
// "\xC0\x80" two U+FFFD). Everything else, U+007F and non-ASCII characters included, is copied.
// Integers are plain decimal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "worker/coreworker/audit/model/probe.h"

namespace zorvan::worker {

void appendJsonString(std::string& out, std::string_view text);
// The same without the HTML-sensitive escapes ("<", ">", "&", U+2028 and U+2029 are copied): the
// text exactly as nlohmann::json's dump writes it with invalid UTF-8 replaced.
void appendPlainJsonString(std::string& out, std::string_view text);
void appendJsonInteger(std::string& out, std::int64_t value);

// One probe record in its wire layout: source, status, exit, ms, bytes, read, errors, rows (id,
// category, kind, name, state, info, vendor, risk, revision, then serverHost, organization,
// subject, origin, observed and teamApps only when set), counters only when any is set.
void appendProbeJson(std::string& out, const Probe& probe);

}  // namespace zorvan::worker
