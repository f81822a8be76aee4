#include "auditcore/ReportTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace zorvan::auditcore {

namespace {

// Far enough for any real time and small enough that the day arithmetic cannot overflow.
constexpr std::int64_t kClampSeconds = 100'000'000'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Proleptic Gregorian date of a day count since 1970-01-01 (H. Hinnant's civil_from_days).
CivilDate civilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = floorDiv(days, 146097);
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

}  // namespace

std::string isoDateTime(std::int64_t secondsSince1970) {
  const std::int64_t seconds =
      secondsSince1970 > kClampSeconds
          ? kClampSeconds
          : (secondsSince1970 < -kClampSeconds ? -kClampSeconds : secondsSince1970);
  const std::int64_t days = floorDiv(seconds, kSecondsPerDay);
  const std::int64_t ofDay = seconds - days * kSecondsPerDay;
  const CivilDate date = civilFromDays(days);
  char text[64];
  const int written = std::snprintf(
      text, sizeof text, "%s%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", date.year < 0 ? "-" : "",
      static_cast<long long>(date.year < 0 ? -date.year : date.year), date.month, date.day,
      static_cast<long long>(ofDay / 3600), static_cast<long long>(ofDay / 60 % 60),
      static_cast<long long>(ofDay % 60));
  if (written < 0) return {};
  return std::string(text, static_cast<std::size_t>(written));
}

std::string isoDateTime(double secondsSince1970) {
  if (std::isnan(secondsSince1970)) return isoDateTime(std::int64_t{0});
  const double whole = std::floor(secondsSince1970);
  if (whole >= static_cast<double>(kClampSeconds)) return isoDateTime(kClampSeconds);
  if (whole <= -static_cast<double>(kClampSeconds)) return isoDateTime(-kClampSeconds);
  return isoDateTime(static_cast<std::int64_t>(whole));
}

std::string isoDateTime(TimePoint at) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(at).time_since_epoch().count();
  return isoDateTime(static_cast<std::int64_t>(seconds));
}

}  // namespace zorvan::auditcore
