// The XML property-list reader. Its markup rules (which declarations may appear where, how a tag's
// attributes and quotes are skipped, what ends a text) follow libplist 2.2, which the worker used
// before and which reads every published sample as macOS does; its value rules follow macOS where
// libplist differs (see plist_xml.h).

#include "worker/coreworker/audit/model/plist_xml.h"

#include <cstdlib>
#include <limits>

#include "worker/coreworker/audit/model/plist.h"
#include "worker/coreworker/audit/model/utf8.h"
#include "worker/coreworker/audit/model/xml_markup.h"

namespace zorvan::worker {

namespace {

using Failure = base::Result<Value, std::string>;

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isXmlSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isXmlSpace(s.back())) s.remove_suffix(1);
  return s;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends `text` with its entities replaced; false on anything that is not one of the five
// named entities or a numeric reference to a character from 1 to U+10FFFF.
bool appendUnescaped(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      return true;
    }
    out.append(text.substr(i, amp - i));
    const std::size_t semi = text.find(';', amp + 1);
    if (semi == std::string_view::npos) return false;
    const std::string_view name = text.substr(amp + 1, semi - amp - 1);
    if (name == "amp") {
      out += '&';
    } else if (name == "lt") {
      out += '<';
    } else if (name == "gt") {
      out += '>';
    } else if (name == "quot") {
      out += '"';
    } else if (name == "apos") {
      out += '\'';
    } else if (name.size() >= 2 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      if (digits.empty()) return false;
      std::uint32_t code = 0;
      for (const char c : digits) {
        const int d = hex ? hexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) return false;
        code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
        if (code > 0x10FFFF) return false;
      }
      if (code == 0) return false;
      appendUtf8(out, static_cast<char32_t>(code));
    } else {
      return false;
    }
    i = semi + 1;
  }
  return true;
}

// macOS's integer form: decimal, or hex after "0x"; a sign either way.
std::optional<Value> integerValue(std::string_view text) {
  text = trimmed(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    const int d = base == 16 ? hexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(d);
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base) return std::nullopt;
    magnitude = magnitude * base + digit;
  }
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > kMax + 1) return std::nullopt;
    return Value(static_cast<std::int64_t>(0 - magnitude));
  }
  if (magnitude > kMax) return Value(static_cast<double>(magnitude));
  return Value(static_cast<std::int64_t>(magnitude));
}

std::optional<Value> realValue(std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  const std::string copy(text);  // strtod needs the terminating NUL
  char* end = nullptr;
  const double d = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return Value(d);
}

// White space and characters outside the alphabet are skipped; each complete group of four gives
// up to three bytes ("=" stands for a missing one).
Data dataValue(std::string_view text) {
  Data out;
  out.bytes.reserve(text.size() / 4 * 3);
  int group[4];
  int count = 0;
  for (const char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') {
      v = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      v = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      v = c - '0' + 52;
    } else if (c == '+') {
      v = 62;
    } else if (c == '/') {
      v = 63;
    } else if (c == '=') {
      v = -2;
    } else {
      continue;
    }
    group[count++] = v;
    if (count < 4) continue;
    count = 0;
    if (group[0] >= 0 && group[1] >= 0) {
      out.bytes += static_cast<char>(((group[0] << 2) | (group[1] >> 4)) & 0xFF);
    }
    if (group[1] >= 0 && group[2] >= 0) {
      out.bytes += static_cast<char>(((group[1] << 4) | (group[2] >> 2)) & 0xFF);
    }
    if (group[2] >= 0 && group[3] >= 0) {
      out.bytes += static_cast<char>(((group[2] << 6) | group[3]) & 0xFF);
    }
  }
  return out;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

class XmlReader {
 public:
  explicit XmlReader(std::string_view xml) : m_s(xml) {}

  Failure read() {
    // Not a character XML allows anywhere; libplist cut tag names and texts short at one.
    if (m_s.find('\0') != std::string_view::npos) return fail("NUL character");
    int plists = 0;
    while (true) {
      skipSpace();
      if (atEnd()) return fail("no root element");
      Tag tag;
      if (!nextTag(tag)) return fail(m_error);
      if (tag.name == "plist") {
        if (tag.empty) return fail("empty plist element");
        ++plists;
        continue;
      }
      Value root;
      if (!readValue(tag, 0, root)) return fail(m_error);
      if (tag.empty && (tag.name == "dict" || tag.name == "array") && !onlyTheEndFollows(plists)) {
        return fail(m_error);
      }
      return root;
    }
  }

 private:
  struct Tag {
    std::string_view name;
    bool empty = false;
  };

  static Failure fail(std::string message) { return Failure::failure(std::move(message)); }

  bool atEnd() const { return m_pos >= m_s.size(); }
  bool error(std::string_view message) {
    m_error = message;
    return false;
  }
  void skipSpace() {
    while (!atEnd() && isXmlSpace(m_s[m_pos])) ++m_pos;
  }
  bool startsWith(std::string_view prefix) const {
    return m_s.size() - m_pos >= prefix.size() && m_s.compare(m_pos, prefix.size(), prefix) == 0;
  }
  // Moves past the next `marker`; quoted stretches are skipped whole when `quotes` is set.
  bool skipPast(std::string_view marker, bool quotes) {
    return moveTo(xml::pastMarker(m_s, m_pos, marker, quotes));
  }
  // Moves to the next of `stops` outside quotes; false at the end of the document.
  bool skipTo(std::string_view stops) { return moveTo(xml::nextOutsideQuotes(m_s, m_pos, stops)); }
  bool moveTo(std::size_t at) {
    m_pos = at == std::string_view::npos ? m_s.size() : at;
    return at != std::string_view::npos;
  }

  // After a "<": processing instructions, comments and the document type declaration, which may
  // stand between any two elements. `handled` tells whether one was read.
  bool skipDeclaration(bool& handled) {
    handled = true;
    if (m_s[m_pos] == '?') {
      if (!skipPast("?>", true)) return error("unterminated processing instruction");
      return true;
    }
    if (m_s[m_pos] != '!') {
      handled = false;
      return true;
    }
    if (startsWith("!--")) {
      m_pos += 3;
      if (!skipPast("-->", false)) return error("unterminated comment");
      return true;
    }
    if (!startsWith("!DOCTYPE")) return error("unknown declaration");
    m_pos += 8;
    while (true) {
      if (!skipTo(" \t\r\n[>")) return error("unterminated document type");
      if (m_s[m_pos] == '[') {
        if (!skipPast("]>", true)) return error("unterminated document type");
        return true;
      }
      if (m_s[m_pos] == '>') {
        ++m_pos;
        return true;
      }
      skipSpace();
    }
  }

  // After a "<" that opens an element or closes one ("/name").
  bool readTag(Tag& tag) {
    const std::size_t start = m_pos;
    while (!atEnd() && !isXmlSpace(m_s[m_pos]) && m_s[m_pos] != '<' && m_s[m_pos] != '>') ++m_pos;
    if (atEnd()) return error("unterminated tag");
    tag.name = m_s.substr(start, m_pos - start);
    if (m_s[m_pos] != '>' && !skipTo("<>")) return error("unterminated tag");
    if (m_s[m_pos] != '>') return error("unterminated tag");
    if (m_s[m_pos - 1] == '/') {
      tag.empty = true;
      if (!tag.name.empty() && m_pos - 1 < start + tag.name.size()) tag.name.remove_suffix(1);
    }
    ++m_pos;
    return true;
  }

  // After an empty root container: the <plist> elements opened before it close, with nothing but
  // declarations between, and what follows them is not read; with none open, declarations up to
  // the end. (What follows a root container with content is never read; after an empty one,
  // libplist went on reading elements into it, and macOS refuses them.)
  bool onlyTheEndFollows(int openPlists) {
    while (true) {
      Tag tag;
      bool ended = false;
      if (!nextTag(tag, openPlists == 0 ? &ended : nullptr)) return false;
      if (ended) return true;
      if (tag.name != "/plist") return error("content after the root element");
      if (openPlists == 0) return error("closing tag without an opening one");
      if (--openPlists == 0) return true;
    }
  }

  // The next markup between elements: a declaration is skipped, a tag returned. With `ended`, the
  // end of the document is no error: it sets *ended instead.
  bool nextTag(Tag& tag, bool* ended = nullptr) {
    while (true) {
      skipSpace();
      if (atEnd() && ended != nullptr) {
        *ended = true;
        return true;
      }
      if (atEnd()) return error("unexpected end of document");
      if (m_s[m_pos] != '<') return error("text between elements");
      ++m_pos;
      if (atEnd()) return error("unexpected end of document");
      bool handled = false;
      if (!skipDeclaration(handled)) return false;
      if (!handled) return readTag(tag);
    }
  }

  // The content of a text element up to its closing tag. Character data is handed to `chunk` with
  // its CDATA flag; comments are left out.
  template <typename Chunk>
  bool readText(std::string_view name, Chunk chunk) {
    while (true) {
      const std::size_t lt = m_s.find('<', m_pos);
      if (lt == std::string_view::npos) return error("unterminated element");
      if (lt > m_pos && !chunk(m_s.substr(m_pos, lt - m_pos), false)) return false;
      m_pos = lt + 1;
      if (startsWith("!--")) {
        m_pos += 3;
        if (!skipPast("-->", false)) return error("unterminated comment");
      } else if (startsWith("![CDATA[")) {
        m_pos += 8;
        const std::size_t end = m_s.find("]]>", m_pos);
        if (end == std::string_view::npos) return error("unterminated CDATA section");
        if (!chunk(m_s.substr(m_pos, end - m_pos), true)) return false;
        m_pos = end + 3;
      } else if (startsWith("/")) {
        ++m_pos;
        if (!startsWith(name)) return error("mismatched closing tag");
        m_pos += name.size();
        skipSpace();
        if (atEnd() || m_s[m_pos] != '>') return error("mismatched closing tag");
        ++m_pos;
        return true;
      } else {
        return error("markup inside a text element");
      }
    }
  }

  // A string or key: entities replaced outside CDATA.
  bool readString(const Tag& tag, std::string& out) {
    if (tag.empty) return true;
    return readText(tag.name, [&](std::string_view text, bool cdata) {
      if (cdata) {
        out.append(text);
        return true;
      }
      if (!appendUnescaped(out, text)) return error("unknown entity");
      return true;
    });
  }

  // The raw text of a number, date or data element, leading white space left out.
  bool readRaw(const Tag& tag, std::string& out) {
    if (tag.empty) return true;
    skipSpace();
    return readText(tag.name, [&](std::string_view text, bool) {
      out.append(text);
      return true;
    });
  }

  bool readValue(const Tag& tag, int depth, Value& out) {
    const std::string_view name = tag.name;
    if (name == "dict" || name == "array") {
      if (depth >= kMaxPlistDepth) return error("nesting too deep");
      if (name == "dict") return readDict(tag, depth, out);
      return readArray(tag, depth, out);
    }
    if (name == "string" || name == "key") {
      std::string text;
      if (!readString(tag, text)) return false;
      out = Value(std::move(text));
      return true;
    }
    if (name == "true" || name == "false") {
      if (!tag.empty && !readText(name, [](std::string_view, bool) { return true; })) return false;
      out = Value(name == "true");
      return true;
    }
    std::string text;
    if (name == "integer" || name == "real") {
      if (tag.empty) return error("malformed number");
      if (!readRaw(tag, text)) return false;
      auto value = name == "integer" ? integerValue(text) : realValue(text);
      if (!value) return error("malformed number");
      out = std::move(*value);
      return true;
    }
    if (name == "date") {
      if (tag.empty) return error("malformed date");
      if (!readRaw(tag, text)) return false;
      const auto seconds = parseXmlDate(trimmed(text));
      if (!seconds) return error("malformed date");
      out = Value(Date{static_cast<double>(*seconds)});
      return true;
    }
    if (name == "data") {
      if (!readRaw(tag, text)) return false;
      out = Value(dataValue(text));
      return true;
    }
    if (!name.empty() && name[0] == '/') return error("mismatched closing tag");
    // A <plist> holds the root value; libplist took one anywhere as a wrapper.
    if (name == "plist") return error("plist element inside a value");
    return error("unknown element");
  }

  bool readArray(const Tag& tag, int depth, Value& out) {
    Array array;
    if (!tag.empty) {
      while (true) {
        Tag item;
        if (!nextTag(item)) return false;
        if (item.name == "/array") break;
        Value value;
        if (!readValue(item, depth + 1, value)) return false;
        array.push_back(std::move(value));
      }
    }
    out = Value(std::move(array));
    return true;
  }

  bool readDict(const Tag& tag, int depth, Value& out) {
    std::vector<Dict::Entry> entries;
    if (!tag.empty) {
      std::optional<std::string> key;
      while (true) {
        Tag item;
        if (!nextTag(item)) return false;
        if (item.name == "/dict") {
          if (key) return error("key without a value");
          break;
        }
        if (item.name == "key") {
          if (key) return error("key without a value");
          key.emplace();
          if (!readString(item, *key)) return false;
          continue;
        }
        if (!key) return error("value without a key");
        Value value;
        if (!readValue(item, depth + 1, value)) return false;
        entries.emplace_back(std::move(*key), std::move(value));
        key.reset();
      }
    }
    out = Value(Dict::fromEntries(std::move(entries)));
    return true;
  }

  std::string_view m_s;
  std::size_t m_pos = 0;
  std::string m_error;
};

}  // namespace

std::optional<std::int64_t> parseXmlDate(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  const auto number = [&](std::size_t maxDigits, std::int64_t& out) {
    std::size_t digits = 0;
    out = 0;
    while (i < s.size() && digits < maxDigits && s[i] >= '0' && s[i] <= '9') {
      out = out * 10 + (s[i] - '0');
      ++i;
      ++digits;
    }
    return digits > 0;
  };
  const auto expect = [&](char c) { return i < s.size() && s[i++] == c; };
  std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!number(12, year) || !expect('-') || !number(2, month) || !expect('-') || !number(2, day) ||
      !expect('T') || !number(2, hour) || !expect(':') || !number(2, minute) || !expect(':') ||
      !number(2, second) || !expect('Z') || i != s.size() || month < 1 || month > 12 || day < 1 ||
      day > 31) {
    return std::nullopt;
  }
  if (negative) year = -year;
  const std::int64_t days =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

base::Result<Value, std::string> parseXmlPropertyList(std::string_view xml) {
  return XmlReader(xml).read();
}

}  // namespace zorvan::worker
