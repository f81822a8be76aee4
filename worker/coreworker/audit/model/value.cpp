#include "worker/coreworker/audit/model/value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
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

}  // namespace

std::string textForm(const Value& value) {
  if (const auto* b = value.as<bool>()) return *b ? "true" : "false";
  if (const auto* i = value.as<std::int64_t>()) return std::to_string(*i);
  if (const auto* d = value.as<double>()) return formatDouble(*d);
  if (const auto* s = value.as<std::string>()) return *s;
  return {};
}

}  // namespace zorvan::worker
