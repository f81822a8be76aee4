#include "worker/coreworker/audit/activity/event_time.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace zorvan::worker {

namespace {

struct Fields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool hasYear = true;
  bool hasZone = false;
  int offset = 0;  // seconds east of UTC
};

class Cursor {
 public:
  explicit Cursor(std::string_view text) : m_text(text) {}

  bool done() const { return m_at == m_text.size(); }
  bool literal(char c) {
    if (m_at >= m_text.size() || m_text[m_at] != c) return false;
    ++m_at;
    return true;
  }
  bool peek(char c) const { return m_at < m_text.size() && m_text[m_at] == c; }
  // Exactly `count` digits.
  bool digits(int count, int& out) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
      if (m_at >= m_text.size() || m_text[m_at] < '0' || m_text[m_at] > '9') return false;
      value = value * 10 + (m_text[m_at++] - '0');
    }
    out = value;
    return true;
  }
  // One or two digits.
  bool shortNumber(int& out) {
    if (!digits(1, out)) return false;
    int next = 0;
    if (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9' && digits(1, next)) {
      out = out * 10 + next;
    }
    return true;
  }
  bool month(int& out) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (m_text.size() - m_at < 3) return false;
    std::string word;
    for (int i = 0; i < 3; ++i) {
      char c = m_text[m_at + static_cast<std::size_t>(i)];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      word += c;
    }
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
      if (word == kMonths[i]) {
        out = static_cast<int>(i) + 1;
        m_at += 3;
        return true;
      }
    }
    return false;
  }
  void fraction() {
    if (!peek('.') || m_at + 1 >= m_text.size() || m_text[m_at + 1] < '0' ||
        m_text[m_at + 1] > '9') {
      return;
    }
    ++m_at;
    while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') ++m_at;
  }

 private:
  std::string_view m_text;
  std::size_t m_at = 0;
};

bool numericDate(Cursor& c, Fields& f) {
  return c.digits(4, f.year) && c.literal('-') && c.digits(2, f.month) && c.literal('-') &&
         c.digits(2, f.day);
}

bool clock(Cursor& c, Fields& f) {
  if (!(c.digits(2, f.hour) && c.literal(':') && c.digits(2, f.minute) && c.literal(':') &&
        c.digits(2, f.second))) {
    return false;
  }
  c.fraction();
  return true;
}

// "+01:00" when `colon`, else "+0100"; "Z" only where RFC 3339 allows it.
bool zone(Cursor& c, Fields& f, bool colon, bool allowZ) {
  f.hasZone = true;
  if (allowZ && c.literal('Z')) return true;
  int sign = 0;
  if (c.literal('+')) {
    sign = 1;
  } else if (c.literal('-')) {
    sign = -1;
  } else {
    return false;
  }
  int hours = 0;
  int minutes = 0;
  if (!c.digits(2, hours) || (colon && !c.literal(':')) || !c.digits(2, minutes)) return false;
  if (hours > 23 || minutes > 59) return false;
  f.offset = sign * (hours * 3600 + minutes * 60);
  return true;
}

std::optional<Fields> rfc3339(std::string_view text) {
  Cursor c(text);
  Fields f;
  if (numericDate(c, f) && c.literal('T') && clock(c, f) && zone(c, f, true, true) && c.done()) {
    return f;
  }
  return std::nullopt;
}

std::optional<Fields> numericWithZone(std::string_view text) {
  Cursor c(text);
  Fields f;
  if (!(numericDate(c, f) && c.literal(' ') && clock(c, f))) return std::nullopt;
  c.literal(' ');
  if (zone(c, f, false, false) && c.done()) return f;
  return std::nullopt;
}

std::optional<Fields> numericLocal(std::string_view text, char separator) {
  Cursor c(text);
  Fields f;
  if (numericDate(c, f) && c.literal(separator) && clock(c, f) && c.done()) return f;
  return std::nullopt;
}

std::optional<Fields> named(std::string_view text, bool withYear) {
  Cursor c(text);
  Fields f;
  f.hasYear = withYear;
  if (!(c.month(f.month) && c.literal(' '))) return std::nullopt;
  c.literal(' ');  // a day below 10 may be padded with a blank
  if (!(c.shortNumber(f.day) && c.literal(' ') && clock(c, f))) return std::nullopt;
  if (withYear && !(c.literal(' ') && c.digits(4, f.year))) return std::nullopt;
  if (!c.done()) return std::nullopt;
  return f;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool valid(const Fields& f) {
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (f.month < 1 || f.month > 12 || f.day < 1) return false;
  const int days =
      f.month == 2 && !leap(f.year) ? 28 : kDays[static_cast<std::size_t>(f.month - 1)];
  return f.day <= days && f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

std::int64_t toUnix(const Fields& f) {
  std::tm fields{};
  fields.tm_year = f.year - 1900;
  fields.tm_mon = f.month - 1;
  fields.tm_mday = f.day;
  fields.tm_hour = f.hour;
  fields.tm_min = f.minute;
  fields.tm_sec = f.second;
  if (f.hasZone) return static_cast<std::int64_t>(::timegm(&fields)) - f.offset;
  fields.tm_isdst = -1;  // let the zone database say whether summer time applies
  return static_cast<std::int64_t>(::mktime(&fields));
}

int localYear(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm fields{};
  if (::localtime_r(&time, &fields) == nullptr) return 1970;
  return fields.tm_year + 1900;
}

}  // namespace

EventTime eventTime(std::string_view text, std::int64_t now) {
  if (text.empty()) return {};
  std::optional<Fields> fields = rfc3339(text);
  if (!fields) fields = numericWithZone(text);
  if (!fields) fields = numericLocal(text, ' ');
  if (!fields) fields = numericLocal(text, 'T');
  if (!fields) fields = named(text, true);
  if (!fields) fields = named(text, false);
  if (!fields) return {};

  Fields f = *fields;
  std::int64_t seconds = 0;
  if (f.hasYear) {
    if (!valid(f)) return {};
    seconds = toUnix(f);
  } else {
    f.year = localYear(now);
    seconds = valid(f) ? toUnix(f) : now + kFutureSlack + 1;
    if (seconds > now + kFutureSlack) {
      f.year -= 1;
      if (!valid(f)) return {};
      seconds = toUnix(f);
    }
  }
  return EventTime{seconds, seconds <= now + kFutureSlack};
}

std::string localDateTime(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm fields{};
  if (::localtime_r(&time, &fields) == nullptr) return {};
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02d %02d:%02d:%02d", fields.tm_year + 1900,
                fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
  return text.data();
}

void pinLocalTimeZone() {
  if (std::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 0);
  ::tzset();
}

}  // namespace zorvan::worker
