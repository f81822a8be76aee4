#include "worker/coreworker/audit/model/text.h"

#include <span>
#include <vector>

#include "base/Sha256.h"
#include "worker/coreworker/audit/model/utf8.h"

namespace zorvan::worker {

std::string digest(std::string_view text) {
  const base::Sha256Digest hash = base::sha256(text);
  return base::hexEncode(std::span(hash).first(16));
}

std::string toValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Scalar s = nextScalar(text, i);
    if (s.valid) {
      out.append(text.substr(i, s.length));
    } else {
      appendUtf8(out, kReplacement);
    }
    i += s.length;
  }
  return out;
}

namespace {

bool dropped(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string clean(std::string_view text) {
  constexpr std::size_t kMaxScalars = 180;
  std::vector<char32_t> kept;
  kept.reserve(std::min(text.size(), kMaxScalars));
  for (std::size_t i = 0; i < text.size() && kept.size() < kMaxScalars;) {
    const Scalar s = nextScalar(text, i);
    i += s.length;
    if (!dropped(s.value)) kept.push_back(s.value);
  }
  std::size_t first = 0;
  std::size_t last = kept.size();
  while (first < last && isUnicodeSpace(kept[first])) ++first;
  while (last > first && isUnicodeSpace(kept[last - 1])) --last;
  std::string out;
  for (std::size_t i = first; i < last; ++i) appendUtf8(out, kept[i]);
  return out;
}

std::string base(std::string_view text) {
  if (text.find('/') == std::string_view::npos) return std::string(text);
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  if (text == "/") return "/";
  const auto slash = text.rfind('/');
  return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trimAsciiSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

std::string boolValue(const Value& value) {
  const std::string word = asciiLower(textForm(value));
  if (word == "1" || word == "yes" || word == "true" || word == "allow") return "allow";
  if (word == "0" || word == "no" || word == "false" || word == "deny") return "deny";
  if (word == "allowstandardusertosetsystemservice") return "prompt";
  return "unknown";
}

}  // namespace zorvan::worker
