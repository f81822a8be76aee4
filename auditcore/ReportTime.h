// The date-time text of the exported documents: ISO 8601 in UTC with whole seconds,
// "2024-05-06T07:08:09Z". Fractions of a second are dropped toward the past, so a time never
// reads later than it was.
//
// Years below 1000 are written with four digits; years past 9999 with as many digits as they need
// and years before year 0 with a minus sign, so no finite time fails. Times further than about
// three million years from 1970 are clamped to that distance.
#pragma once

#include <cstdint>
#include <string>

#include "auditcore/Text.h"

namespace zorvan::auditcore {

std::string isoDateTime(std::int64_t secondsSince1970);
// A finite number of seconds since 1970; a NaN formats as 1970-01-01T00:00:00Z.
std::string isoDateTime(double secondsSince1970);
std::string isoDateTime(TimePoint at);

}  // namespace zorvan::auditcore
