#include "auditcore/BaselineEntry.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace zorvan::auditcore {

namespace {

using Json = nlohmann::json;

void appendString(std::string& out, std::string_view text) {
  bool plain = true;
  for (const char c : text) {
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  }
  if (plain) {
    out.push_back('"');
    out.append(text);
    out.push_back('"');
    return;
  }
  out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Reads a baseline body event by event, so that a 3,000-entry body is never held as a tree.
// The parser itself keeps no recursion; values nested below an entry's fields are skipped.
class BaselineReader {
 public:
  using Integer = Json::number_integer_t;
  using Unsigned = Json::number_unsigned_t;
  using Float = Json::number_float_t;

  bool null() { return scalar(Kind::null); }
  bool boolean(bool value) {
    m_bool = value;
    return scalar(Kind::boolean);
  }
  bool number_integer(Integer value) {
    m_integer = static_cast<std::int64_t>(value);
    return scalar(Kind::integer);
  }
  bool number_unsigned(Unsigned value) {
    if (value > static_cast<Unsigned>(std::numeric_limits<std::int64_t>::max())) {
      return scalar(Kind::other);
    }
    m_integer = static_cast<std::int64_t>(value);
    return scalar(Kind::integer);
  }
  bool number_float(Float value, const std::string&) {
    // A whole number written with a fraction or exponent still counts as an integer.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(value) || std::trunc(value) != value || value < -kLimit || value >= kLimit) {
      return scalar(Kind::other);
    }
    m_integer = static_cast<std::int64_t>(value);
    return scalar(Kind::integer);
  }
  bool string(std::string& value) {
    m_string = std::move(value);
    return scalar(Kind::text);
  }
  bool binary(Json::binary_t&) { return scalar(Kind::other); }
  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& value) {
    if (m_skipped > 0) return true;
    if (m_level == 1) m_entryKey = std::move(value);
    if (m_level == 2) m_field = std::move(value);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    m_syntaxError = true;
    return false;
  }

  base::Result<Baseline, DecodeError> result() {
    if (m_syntaxError)
      return base::Result<Baseline, DecodeError>::failure({DecodeError::kSyntax, ""});
    if (m_error) return base::Result<Baseline, DecodeError>::failure(std::move(*m_error));
    return std::move(m_baseline);
  }

 private:
  enum class Kind { null, boolean, integer, text, other };
  enum Field : unsigned {
    kCategory = 1u << 0,
    kKind = 1u << 1,
    kState = 1u << 2,
    kRevision = 1u << 3,
    kRisk = 1u << 4,
    kActivity = 1u << 5,
  };

  void fail(int code, std::string path) {
    if (!m_error) m_error = DecodeError{code, std::move(path)};
  }
  std::string fieldPath() const { return m_entryKey + "." + m_field; }
  bool isKnownField() const {
    return m_field == "category" || m_field == "kind" || m_field == "state" ||
           m_field == "revision" || m_field == "risk" || m_field == "activity" ||
           m_field == "service";
  }

  bool open(bool object) {
    if (m_skipped > 0) {
      ++m_skipped;
    } else if (m_level == 0 && object) {
      m_level = 1;
    } else if (m_level == 1 && object) {
      m_level = 2;
      m_entry = BaselineEntry();
      m_seen = 0;
    } else {
      // An array at the top or as an entry, or any container where a field wants a scalar.
      if (m_level < 2) {
        fail(DecodeError::kTypeMismatch, m_level == 0 ? std::string() : m_entryKey);
      } else if (isKnownField()) {
        fail(DecodeError::kTypeMismatch, fieldPath());
      }
      m_skipped = 1;
    }
    return true;
  }

  bool close() {
    if (m_skipped > 0) {
      --m_skipped;
    } else if (m_level == 2) {
      finishEntry();
      m_level = 1;
    } else if (m_level == 1) {
      m_level = 0;
    }
    return true;
  }

  void finishEntry() {
    // In declaration order, so that the first missing key is the one reported.
    static constexpr std::pair<unsigned, const char*> kRequiredFields[] = {
        {kCategory, "category"}, {kKind, "kind"}, {kState, "state"},
        {kRevision, "revision"}, {kRisk, "risk"}, {kActivity, "activity"}};
    for (const auto& [bit, name] : kRequiredFields) {
      if ((m_seen & bit) == 0) return fail(DecodeError::kKeyNotFound, m_entryKey + "." + name);
    }
    m_baseline.insert_or_assign(m_entryKey, std::move(m_entry));
  }

  bool scalar(Kind kind) {
    if (m_skipped > 0) return true;
    if (m_level < 2) {
      fail(DecodeError::kTypeMismatch, m_level == 0 ? std::string() : m_entryKey);
      return true;
    }
    field(kind);
    return true;
  }

  void field(Kind kind) {
    const auto take = [&](Kind wanted, unsigned bit) {
      if (kind != wanted) {
        fail(DecodeError::kTypeMismatch, fieldPath());
        return false;
      }
      m_seen |= bit;
      return true;
    };
    if (m_field == "category") {
      if (take(Kind::text, kCategory)) m_entry.category = std::move(m_string);
    } else if (m_field == "kind") {
      if (take(Kind::text, kKind)) m_entry.kind = std::move(m_string);
    } else if (m_field == "state") {
      if (take(Kind::text, kState)) m_entry.state = std::move(m_string);
    } else if (m_field == "revision") {
      if (take(Kind::text, kRevision)) m_entry.revision = std::move(m_string);
    } else if (m_field == "risk") {
      if (take(Kind::integer, kRisk)) m_entry.risk = m_integer;
    } else if (m_field == "activity") {
      if (take(Kind::boolean, kActivity)) m_entry.activity = m_bool;
    } else if (m_field == "service") {
      if (kind == Kind::null) {
        m_entry.service.reset();
      } else if (kind == Kind::text) {
        m_entry.service = std::move(m_string);
      } else {
        fail(DecodeError::kTypeMismatch, fieldPath());
      }
    }
  }

  int m_level = 0;    // 0 outside, 1 in the top object, 2 in an entry
  int m_skipped = 0;  // depth inside a value that is ignored or already wrong
  std::string m_entryKey;
  std::string m_field;
  BaselineEntry m_entry;
  unsigned m_seen = 0;
  bool m_bool = false;
  std::int64_t m_integer = 0;
  std::string m_string;
  Baseline m_baseline;
  std::optional<DecodeError> m_error;
  bool m_syntaxError = false;
};

// Reads exactly the form encodeBaseline writes for plain texts (printable ASCII without quotes or
// backslashes, integers of at most 18 digits) and gives up at the first byte that differs. What
// it accepts is valid JSON that the full reader decodes to the same value; anything else (white
// space, escapes, other key orders, unknown keys) goes to the full reader.
class CanonicalReader {
 public:
  explicit CanonicalReader(std::string_view text) : m_text(text) {}

  std::optional<Baseline> read() {
    Baseline baseline;
    if (!literal("{")) return std::nullopt;
    if (literal("}")) return atEnd() ? std::optional(std::move(baseline)) : std::nullopt;
    for (;;) {
      std::string_view key;
      BaselineEntry entry;
      std::string_view category, kind, state, revision, service;
      if (!string(key) || !literal(":{\"category\":") || !string(category) ||
          !literal(",\"kind\":") || !string(kind) || !literal(",\"state\":") || !string(state) ||
          !literal(",\"revision\":") || !string(revision) || !literal(",\"risk\":") ||
          !integer(entry.risk) || !literal(",\"activity\":")) {
        return std::nullopt;
      }
      if (literal("true")) {
        entry.activity = true;
      } else if (!literal("false")) {
        return std::nullopt;
      }
      if (literal(",\"service\":")) {
        if (!string(service)) return std::nullopt;
        entry.service = std::string(service);
      }
      if (!literal("}")) return std::nullopt;
      entry.category = category;
      entry.kind = kind;
      entry.state = state;
      entry.revision = revision;
      baseline.insert_or_assign(std::string(key), std::move(entry));
      if (literal("}")) return atEnd() ? std::optional(std::move(baseline)) : std::nullopt;
      if (!literal(",")) return std::nullopt;
    }
  }

 private:
  bool atEnd() const { return m_position == m_text.size(); }

  bool literal(std::string_view expected) {
    if (m_text.substr(m_position, expected.size()) != expected) return false;
    m_position += expected.size();
    return true;
  }

  bool string(std::string_view& out) {
    if (!literal("\"")) return false;
    const std::size_t start = m_position;
    while (m_position < m_text.size()) {
      const char c = m_text[m_position];
      if (c == '"') {
        out = m_text.substr(start, m_position - start);
        ++m_position;
        return true;
      }
      if (c < 0x20 || c > 0x7e || c == '\\') return false;
      ++m_position;
    }
    return false;
  }

  bool integer(std::int64_t& out) {
    const bool negative = literal("-");
    const std::size_t start = m_position;
    std::int64_t value = 0;
    while (m_position < m_text.size() && m_text[m_position] >= '0' && m_text[m_position] <= '9') {
      if (m_position - start == 18) return false;  // longer numbers go to the full reader
      value = value * 10 + (m_text[m_position] - '0');
      ++m_position;
    }
    const std::size_t digits = m_position - start;
    if (digits == 0 || (digits > 1 && m_text[start] == '0')) return false;
    out = negative ? -value : value;
    return true;
  }

  std::string_view m_text;
  std::size_t m_position = 0;
};

}  // namespace

std::string encodeBaseline(const Baseline& baseline) {
  std::string out;
  out.reserve(baseline.size() * 260 + 2);
  out.push_back('{');
  bool first = true;
  for (const auto& [key, entry] : baseline) {
    if (!first) out.push_back(',');
    first = false;
    appendString(out, key);
    out.append(":{\"category\":");
    appendString(out, entry.category);
    out.append(",\"kind\":");
    appendString(out, entry.kind);
    out.append(",\"state\":");
    appendString(out, entry.state);
    out.append(",\"revision\":");
    appendString(out, entry.revision);
    out.append(",\"risk\":");
    out.append(std::to_string(entry.risk));
    out.append(entry.activity ? ",\"activity\":true" : ",\"activity\":false");
    if (entry.service) {
      out.append(",\"service\":");
      appendString(out, *entry.service);
    }
    out.push_back('}');
  }
  out.push_back('}');
  return out;
}

base::Result<Baseline, DecodeError> decodeBaseline(std::string_view body) {
  // The stored bodies are all of the canonical form; the full reader takes over for the rest.
  if (std::optional<Baseline> baseline = CanonicalReader(body).read()) return std::move(*baseline);
  BaselineReader reader;
  Json::sax_parse(body.begin(), body.end(), &reader);
  return reader.result();
}

}  // namespace zorvan::auditcore
