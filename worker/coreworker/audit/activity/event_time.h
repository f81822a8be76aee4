// Times as the management agents write them in their logs, read into Unix seconds.
//
// Accepted forms (the whole text must fit one):
//   2024-03-05T10:20:30Z, 2024-03-05T10:20:30.123+01:00   RFC 3339
//   2024-03-05 10:20:30+0100 (also with a blank before the zone)
//   2024-03-05 10:20:30, 2024-03-05T10:20:30             no zone: local time
//   Mar  5 10:20:30 2024, Mar 5 10:20:30                 month names in English, any case
// Seconds may carry a fraction in every form; it is dropped. A time without zone is read in the
// process's local zone through the C library's zone database (mktime), and a time without year
// gets the local year of `now`, or the year before when that would put it more than 5 minutes
// ahead of `now`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorvan::worker {

// Times more than this far ahead of now are not believed.
inline constexpr std::int64_t kFutureSlack = 5 * 60;

struct EventTime {
  std::int64_t seconds = 0;  // Unix time
  bool plausible = false;    // read, and not more than kFutureSlack after now
};

EventTime eventTime(std::string_view text, std::int64_t now);

// When TZ is not set, sets it to ":/etc/localtime", the zone the C library uses then anyway: with
// TZ unset, glibc looks at that file again on every local-time conversion. Not thread-safe (it
// changes the environment): call it before any thread starts.
void pinLocalTimeZone();

// "2024-03-05 11:20:30": year-month-day hour:minute:second in the local zone.
std::string localDateTime(std::int64_t seconds);

}  // namespace zorvan::worker
