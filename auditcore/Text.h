// Small text helpers of the audit core.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace zorvan::auditcore {

using TimePoint = std::chrono::system_clock::time_point;

// True when every character is a hexadecimal digit, in either case; the empty text passes.
bool isHexDigits(std::string_view text);

// Full Unicode lower-casing (root locale, so no Turkish or Lithuanian special rules) of UTF-8
// text: "K" (Kelvin sign) becomes "k", "İ" becomes "i" followed by a combining dot. Invalid UTF-8
// sequences become U+FFFD. Pure ASCII takes a fast path with the same result.
std::string lowercased(std::string_view utf8);

// The short date-and-time text of `at` (numeric date, hours and minutes) in the given ICU locale
// and time zone; an empty identifier means the process's default locale or time zone.
std::string shortDateTimeText(TimePoint at, const std::string& localeId = {},
                              const std::string& timeZoneId = {});

}  // namespace zorvan::auditcore
