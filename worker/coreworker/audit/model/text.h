// Text helpers shared by every probe: identifiers, cleaning of shown texts, UTF-8 repair.
#pragma once

#include <string>
#include <string_view>

#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

// First 16 bytes of SHA-256 over the text, as 32 lower-case hex characters.
std::string digest(std::string_view text);

// Every invalid UTF-8 sequence replaced by U+FFFD; valid text comes back unchanged.
std::string toValidUtf8(std::string_view text);

// Drops control characters, DEL and the bidirectional embedding/isolate controls (which could
// make a shown name read differently from what it is), keeps the first 180 scalar values and
// trims Unicode white space at both ends.
std::string clean(std::string_view text);

// The last path element ("/" stays "/"); a text without "/" comes back unchanged.
std::string base(std::string_view text);

// "allow", "deny", "prompt" or "unknown" from the value's text form.
std::string boolValue(const Value& value);

std::string asciiLower(std::string_view text);
std::string_view trimAsciiSpace(std::string_view text);

}  // namespace zorvan::worker
