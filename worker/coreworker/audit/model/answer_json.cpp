#include "worker/coreworker/audit/model/answer_json.h"

#include <array>
#include <charconv>

#include "protocol/Wire.h"

namespace zorvan::worker {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr char kHex[] = "0123456789abcdef";

// Bytes that leave the plain-copy loop: quotes, backslashes, controls, every non-ASCII byte and,
// for the answer, the HTML-sensitive three. A table, since the loop looks at every byte of a
// megabytes-long answer.
template <bool kHtmlSafe>
constexpr std::array<bool, 256> kNeedsCare = [] {
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    table[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80 ||
               (kHtmlSafe && (c == '<' || c == '>' || c == '&'));
  }
  return table;
}();

template <bool kHtmlSafe>
constexpr bool needsCare(unsigned char c) {
  return kNeedsCare<kHtmlSafe>[c];
}

// Length of the valid UTF-8 sequence at `at`, or the number of bytes (at least 1) that make up
// the broken start of one: those become a single U+FFFD and reading resumes after them.
std::size_t sequenceAt(std::string_view s, std::size_t at, bool& valid) {
  const auto lead = static_cast<unsigned char>(s[at]);
  std::size_t need = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    valid = false;
    return 1;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (at + k >= s.size()) {
      valid = false;
      return k;
    }
    const auto c = static_cast<unsigned char>(s[at + k]);
    if (c < low || c > high) {
      valid = false;
      return k;
    }
    low = 0x80;
    high = 0xBF;
  }
  valid = true;
  return need + 1;
}

void appendEscape(std::string& out, unsigned code) {
  out += "\\u";
  out += kHex[(code >> 12) & 0xF];
  out += kHex[(code >> 8) & 0xF];
  out += kHex[(code >> 4) & 0xF];
  out += kHex[code & 0xF];
}

void appendKey(std::string& out, std::string_view key) {
  out += '"';
  out += key;  // the layouts' own keys: plain ASCII
  out += "\":";
}

void appendStringField(std::string& out, std::string_view key, std::string_view value) {
  appendKey(out, key);
  appendJsonString(out, value);
}

void appendIntegerField(std::string& out, std::string_view key, std::int64_t value) {
  appendKey(out, key);
  appendJsonInteger(out, value);
}

void appendRow(std::string& out, const Finding& row) {
  out += '{';
  appendStringField(out, "id", row.id);
  out += ',';
  appendStringField(out, "category", row.category);
  out += ',';
  appendStringField(out, "kind", row.kind);
  out += ',';
  appendStringField(out, "name", row.name);
  out += ',';
  appendStringField(out, "state", row.state);
  out += ',';
  appendStringField(out, "info", row.info);
  out += ',';
  appendStringField(out, "vendor", row.vendor);
  out += ',';
  appendIntegerField(out, "risk", row.risk);
  out += ',';
  appendStringField(out, "revision", row.revision);
  const std::pair<std::string_view, const std::string*> optional[] = {
      {"serverHost", &row.serverHost},
      {"organization", &row.organization},
      {"subject", &row.subject},
      {"origin", &row.origin}};
  for (const auto& [key, value] : optional) {
    if (value->empty()) continue;
    out += ',';
    appendStringField(out, key, *value);
  }
  if (row.observed != 0) {
    out += ',';
    appendIntegerField(out, "observed", row.observed);
  }
  if (!row.teamApps.empty()) {
    out += ",\"teamApps\":[";
    for (std::size_t i = 0; i < row.teamApps.size(); ++i) {
      if (i > 0) out += ',';
      appendJsonString(out, row.teamApps[i]);
    }
    out += ']';
  }
  out += '}';
}

template <bool kHtmlSafe>
void appendEscaped(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t plain = i;
    while (plain < s.size() && !needsCare<kHtmlSafe>(static_cast<unsigned char>(s[plain]))) {
      ++plain;
    }
    out.append(s.data() + i, plain - i);
    i = plain;
    if (i >= s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      bool valid = false;
      const std::size_t length = sequenceAt(s, i, valid);
      if (!valid) {
        out += kReplacement;
      } else if (kHtmlSafe && length == 3 && c == 0xE2 && s[i + 1] == '\x80' &&
                 (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
        appendEscape(out, s[i + 2] == '\xA8' ? 0x2028 : 0x2029);
      } else {
        out.append(s.data() + i, length);
      }
      i += length;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        appendEscape(out, c);  // other controls and < > &
        break;
    }
    ++i;
  }
  out += '"';
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) { appendEscaped<true>(out, text); }

void appendPlainJsonString(std::string& out, std::string_view text) {
  appendEscaped<false>(out, text);
}

void appendJsonInteger(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

void appendProbeJson(std::string& out, const Probe& probe) {
  out += '{';
  appendStringField(out, "source", probe.source);
  out += ',';
  appendStringField(out, "status", protocol::toText(probe.status));
  out += ',';
  appendIntegerField(out, "exit", probe.exit);
  out += ',';
  appendIntegerField(out, "ms", probe.ms);
  out += ',';
  appendIntegerField(out, "bytes", probe.bytes);
  out += ',';
  appendIntegerField(out, "read", probe.read);
  out += ',';
  appendIntegerField(out, "errors", probe.errors);
  out += ",\"rows\":[";
  for (std::size_t i = 0; i < probe.rows.size(); ++i) {
    if (i > 0) out += ',';
    appendRow(out, probe.rows[i]);
  }
  out += ']';
  if (!probe.counters.empty()) {
    out += ",\"counters\":{";
    bool first = true;
    for (const auto& [name, value] : probe.counters) {
      if (!first) out += ',';
      first = false;
      appendJsonString(out, name);
      out += ':';
      appendJsonInteger(out, value);
    }
    out += '}';
  }
  out += '}';
}

}  // namespace zorvan::worker
