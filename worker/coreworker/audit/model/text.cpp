#include "worker/coreworker/audit/model/text.h"

#include <algorithm>
#include <span>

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
  std::size_t copied = 0;  // text[copied, i) is valid and still to be copied
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const Scalar s = nextScalar(text, i);
    if (!s.valid) {
      out.append(text, copied, i - copied);
      appendUtf8(out, kReplacement);
      copied = i + s.length;
    }
    i += s.length;
  }
  out.append(text, copied);
  return out;
}

namespace {

bool dropped(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string clean(std::string_view text) {
  constexpr std::size_t kMaxScalars = 180;
  // Most texts are short printable ASCII with nothing to drop or trim: they come back as they are.
  const bool plain =
      text.size() <= kMaxScalars && (text.empty() || (text.front() != ' ' && text.back() != ' ')) &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (plain) return std::string(text);

  std::string out;
  out.reserve(std::min(text.size(), 4 * kMaxScalars));
  std::size_t kept = 0;     // scalars kept so far, leading white space included
  std::size_t trimmed = 0;  // the length of `out` up to its last scalar that is not white space
  for (std::size_t i = 0; i < text.size() && kept < kMaxScalars;) {
    const Scalar s = nextScalar(text, i);
    const std::size_t at = i;
    i += s.length;
    if (dropped(s.value)) continue;
    ++kept;
    const bool space = isUnicodeSpace(s.value);
    if (space && out.empty()) continue;
    if (s.valid) {
      out.append(text, at, s.length);
    } else {
      appendUtf8(out, kReplacement);
    }
    if (!space) trimmed = out.size();
  }
  out.resize(trimmed);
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
