#include "worker/coreworker/audit/model/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace zorvan::worker {

namespace {

// Shortest round-trip digits in %g layout with the switch to exponent form at 1e-4 and 1e+06
// whatever the digit count, so 100 prints "100", 1234567 "1.234567e+06" and 1e-05 "1e-05".
std::string formatDouble(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";

  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  if (ec != std::errc()) return {};
  const std::string_view sci(buf, static_cast<std::size_t>(end - buf));

  // sci is "[-]D[.DDD]e(+|-)XX".
  const auto e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  const bool negative = !mantissa.empty() && mantissa.front() == '-';
  if (negative) mantissa.remove_prefix(1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  const std::string_view exp = sci.substr(e + 1);
  std::from_chars(exp.data() + (exp.front() == '+' ? 1 : 0), exp.data() + exp.size(), exponent);

  std::string out = negative ? "-" : "";
  const int count = static_cast<int>(digits.size());
  if (exponent < -4 || exponent >= 6) {
    out += digits[0];
    if (count > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  const int whole = exponent + 1;
  if (count <= whole) {
    out += digits;
    out.append(static_cast<std::size_t>(whole - count), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(whole));
    out += '.';
    out.append(digits, static_cast<std::size_t>(whole));
  }
  return out;
}

bool keyBefore(const Dict::Entry& entry, std::string_view key) { return entry.first < key; }

}  // namespace

Dict::Dict(std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) emplace(entry.first, entry.second);
}

Dict Dict::fromEntries(std::vector<Entry> entries) {
  Dict dict;
  const auto byKey = [](const Entry& a, const Entry& b) { return a.first < b.first; };
  if (!std::is_sorted(entries.begin(), entries.end(), byKey)) {
    std::stable_sort(entries.begin(), entries.end(), byKey);
  }
  // Equal keys now stand together in the order given: keep the last of each run.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first) continue;
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
  dict.m_entries = std::move(entries);
  return dict;
}

Dict::const_iterator Dict::find(std::string_view key) const {
  const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key, keyBefore);
  return at != m_entries.end() && at->first == key ? at : m_entries.end();
}

Dict::iterator Dict::find(std::string_view key) {
  const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key, keyBefore);
  return at != m_entries.end() && at->first == key ? at : m_entries.end();
}

const Value& Dict::at(std::string_view key) const {
  const auto found = find(key);
  if (found == end()) throw std::out_of_range("no such key");
  return found->second;
}

Value& Dict::operator[](std::string_view key) {
  const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key, keyBefore);
  if (at != m_entries.end() && at->first == key) return at->second;
  return m_entries.emplace(at, std::string(key), Value())->second;
}

void Dict::insert_or_assign(std::string key, Value value) {
  const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key, keyBefore);
  if (at != m_entries.end() && at->first == key) {
    at->second = std::move(value);
  } else {
    m_entries.emplace(at, std::move(key), std::move(value));
  }
}

bool Dict::emplace(std::string key, Value value) {
  const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key, keyBefore);
  if (at != m_entries.end() && at->first == key) return false;
  m_entries.emplace(at, std::move(key), std::move(value));
  return true;
}

bool Dict::operator==(const Dict& other) const { return m_entries == other.m_entries; }

std::string textForm(const Value& value) {
  if (const auto* b = value.as<bool>()) return *b ? "true" : "false";
  if (const auto* i = value.as<std::int64_t>()) return std::to_string(*i);
  if (const auto* d = value.as<double>()) return formatDouble(*d);
  if (const auto* s = value.as<std::string>()) return *s;
  return {};
}

}  // namespace zorvan::worker
