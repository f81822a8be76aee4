// The old text form: { key = value; }, ( a, b ), "quoted", unquoted, <hex data>.
// Recursive descent with an explicit nesting bound, so hostile input cannot exhaust the stack.

#include <optional>
#include <string>

#include "worker/coreworker/audit/model/plist.h"
#include "worker/coreworker/audit/model/utf8.h"

namespace zorvan::worker {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isUnquotedChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What a backslash followed by `e` stands for; \" \' \\ and unknown escapes stand for the
// character itself.
char escaped(char e) {
  switch (e) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    default:
      return e;
  }
}

class TextReader {
 public:
  explicit TextReader(std::string_view text) : m_text(text) {}

  base::Result<Value, std::string> document() {
    // A UTF-8 byte order mark is skipped only at the very start of the document; anywhere else its
    // bytes fail as a value.
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_pos = 3;
    if (!skipSpace()) return failure();
    if (atEnd()) {
      fail("no value in the document");
      return failure();
    }
    const std::size_t start = m_pos;
    // Decided before parseValue moves m_pos. Only a document that starts with a quote or an
    // unquoted character can fall back to the brace-less `.strings` reading below.
    const bool startsWithString = peek() == '"' || peek() == '\'' || isUnquotedChar(peek());
    auto value = parseValue();
    if (value && skipSpace() && atEnd()) return std::move(*value);

    // A document of `key = value;` lines with no braces, as .strings files are written.
    if (!startsWithString) {
      // When parseValue itself failed, its error is already recorded. A new message is needed only
      // when a whole value was read but more text follows it.
      if (value) fail("unexpected text after the value");
      return failure();
    }
    // Example: `a = b; c = d;` reads the value "a", then stops at "=". The reader rewinds to "a"
    // and re-reads everything as a dictionary {a: b, c: d}.
    m_pos = start;
    // fail() keeps only the first error, so the first attempt's message must be cleared. Otherwise
    // the fallback's own error would be hidden behind it.
    m_error.clear();
    m_depth = 0;
    auto body = parseDictBody(/*braced=*/false);
    if (!body) return failure();
    return Value(std::move(*body));
  }

 private:
  bool atEnd() const { return m_pos >= m_text.size(); }
  char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

  // Records the first error only; later ones are consequences of it.
  void fail(std::string_view what) {
    if (!m_error.empty()) return;
    m_error = std::string(what);
    m_errorAt = m_pos;
  }

  base::Result<Value, std::string> failure() const {
    std::size_t line = 1;
    for (std::size_t i = 0; i < m_errorAt && i < m_text.size(); ++i) {
      if (m_text[i] == '\n') ++line;
    }
    return base::Result<Value, std::string>::failure(m_error + " on line " + std::to_string(line));
  }

  // Skips white space and both comment forms. False on an unterminated block comment.
  bool skipSpace() {
    while (!atEnd()) {
      const char c = m_text[m_pos];
      if (isSpace(c)) {
        ++m_pos;
      } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
        m_pos += 2;
        while (!atEnd() && m_text[m_pos] != '\n' && m_text[m_pos] != '\r') ++m_pos;
      } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '*') {
        const auto close = m_text.find("*/", m_pos + 2);
        if (close == std::string_view::npos) {
          fail("unterminated comment");
          return false;
        }
        m_pos = close + 2;
      } else {
        break;
      }
    }
    return true;
  }

  std::optional<Value> parseValue() {
    if (!skipSpace()) return std::nullopt;
    if (atEnd()) {
      fail("unexpected end of document");
      return std::nullopt;
    }
    const char c = peek();
    if (c == '{' || c == '(') {
      // m_depth is raised before the body is read and lowered after it, on success and failure
      // alike. So it always equals the number of open containers. 512 nested brackets are read;
      // the 513th fails.
      if (++m_depth > kMaxPlistDepth) {
        fail("nesting too deep");
        return std::nullopt;
      }
      ++m_pos;
      std::optional<Value> out;
      if (c == '{') {
        if (auto dict = parseDictBody(/*braced=*/true)) out = Value(std::move(*dict));
      } else {
        if (auto array = parseArrayBody()) out = Value(std::move(*array));
      }
      --m_depth;
      return out;
    }
    if (c == '<') {
      ++m_pos;
      auto data = parseData();
      if (!data) return std::nullopt;
      return Value(Data{std::move(*data)});
    }
    // Anything not a container or data is read as a string, so `12` and `YES` both stay text.
    auto text = parseString();
    if (!text) return std::nullopt;
    return Value(std::move(*text));
  }

  std::optional<std::string> parseString() {
    const char c = peek();
    if (c == '"' || c == '\'') {
      ++m_pos;
      return parseQuoted(c);
    }
    // isUnquotedChar(c) is checked first, so an unquoted string always has at least one character.
    // At the end of the document peek() gives '\0' and lands on the failure below.
    if (isUnquotedChar(c)) {
      const std::size_t start = m_pos;
      while (!atEnd() && isUnquotedChar(m_text[m_pos])) ++m_pos;
      return std::string(m_text.substr(start, m_pos - start));
    }
    // parseDictBody matches this exact text to reword it as "expected a key".
    fail("expected a value");
    return std::nullopt;
  }

  // Up to `max` hex digits; the count read goes to `count`.
  unsigned readHex(int max, int& count) {
    unsigned value = 0;
    count = 0;
    while (count < max && !atEnd()) {
      const int d = hexDigit(m_text[m_pos]);
      if (d < 0) break;
      value = value * 16 + static_cast<unsigned>(d);
      ++m_pos;
      ++count;
    }
    return value;
  }

  std::optional<std::string> parseQuoted(char quote) {
    // The position of the opening quote, so an unterminated string reports the line where it
    // began.
    const std::size_t open = m_pos - 1;
    std::string out;
    char16_t pendingHigh = 0;  // a UTF-16 high surrogate waiting for its low half
    // A high surrogate not followed directly by a low-surrogate escape becomes kReplacement. It is
    // flushed before any other character and at the closing quote.
    const auto flushHigh = [&] {
      if (pendingHigh != 0) appendUtf8(out, kReplacement);
      pendingHigh = 0;
    };
    while (true) {
      if (atEnd()) {
        m_pos = open;
        fail("unterminated string");
        return std::nullopt;
      }
      const char c = m_text[m_pos++];
      if (c == quote) break;
      if (c != '\\') {
        flushHigh();
        out += c;
        continue;
      }
      // A backslash as the last byte is skipped; the next turn finds the end and reports an
      // unterminated string.
      if (atEnd()) continue;  // reported as unterminated on the next turn
      const char e = m_text[m_pos++];
      if (e == 'U' || e == 'u') {
        int count = 0;
        const unsigned unit = readHex(4, count);
        if (count == 0) {
          flushHigh();
          // `\U` without hex digits keeps the letter itself.
          out += e;
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
          flushHigh();
          pendingHigh = static_cast<char16_t>(unit);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
          if (pendingHigh != 0) {
            // Example: \UD83D\UDE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(pendingHigh) - 0xD800) << 10) +
                                (unit - 0xDC00));
            pendingHigh = 0;
          } else {
            appendUtf8(out, kReplacement);
          }
        } else {
          flushHigh();
          appendUtf8(out, static_cast<char32_t>(unit));
        }
        continue;
      }
      flushHigh();
      if (e >= '0' && e <= '7') {
        unsigned value = static_cast<unsigned>(e - '0');
        // At most three octal digits in all, counting the first. For example, \101 is 'A'.
        for (int i = 0; i < 2 && !atEnd() && m_text[m_pos] >= '0' && m_text[m_pos] <= '7'; ++i) {
          value = value * 8 + static_cast<unsigned>(m_text[m_pos++] - '0');
        }
        // \777 is 511 and masks to 255, which is then written as the two UTF-8 bytes of U+00FF.
        value &= 0xFF;
        // Bytes above 127 were NeXTSTEP characters; Latin-1 is the near match kept here.
        if (value < 0x80) {
          out += static_cast<char>(value);
        } else {
          appendUtf8(out, static_cast<char32_t>(value));
        }
        continue;
      }
      out += escaped(e);
    }
    flushHigh();
    return out;
  }

  std::optional<std::string> parseData() {
    std::string out;
    int high = -1;
    while (true) {
      if (atEnd()) {
        fail("unterminated data");
        return std::nullopt;
      }
      // White space may fall anywhere, even between the two digits of a byte. "<0 f a1>" yields
      // 0x0F 0xA1.
      const char c = m_text[m_pos];
      if (c == '>') {
        if (high >= 0) {
          fail("odd number of hex digits in data");
          return std::nullopt;
        }
        ++m_pos;
        return out;
      }
      if (isSpace(c)) {
        ++m_pos;
        continue;
      }
      const int d = hexDigit(c);
      if (d < 0) {
        fail("invalid character in data");
        return std::nullopt;
      }
      ++m_pos;
      if (high < 0) {
        high = d;
      } else {
        out += static_cast<char>(high * 16 + d);
        high = -1;
      }
    }
  }

  // After "{" when braced; else up to the end of the document.
  std::optional<Dict> parseDictBody(bool braced) {
    std::vector<Dict::Entry> entries;
    while (true) {
      if (!skipSpace()) return std::nullopt;
      if (atEnd()) {
        if (braced) {
          fail("unterminated dictionary");
          return std::nullopt;
        }
        return Dict::fromEntries(std::move(entries));
      }
      if (braced && peek() == '}') {
        ++m_pos;
        return Dict::fromEntries(std::move(entries));
      }
      // Keys go through parseString, so a container or data value in key position fails.
      auto key = parseString();
      if (!key) {
        if (m_error == "expected a value") m_error = "expected a key";
        return std::nullopt;
      }
      if (!skipSpace()) return std::nullopt;
      // At the end of the document peek() is '\0', which falls through to the missing '=' error.
      if (peek() == ';') {
        // `key;` is the strings-file shorthand for `key = key;`.
        ++m_pos;
        entries.emplace_back(*key, Value(*key));
        continue;
      }
      if (peek() != '=') {
        fail("missing '=' after key");
        return std::nullopt;
      }
      ++m_pos;
      auto value = parseValue();
      if (!value) return std::nullopt;
      entries.emplace_back(std::move(*key), std::move(*value));
      if (!skipSpace()) return std::nullopt;
      // The last entry may go without its ";", as macOS's reader allows.
      if (peek() == ';') {
        ++m_pos;
      } else if (!atEnd() && !(braced && peek() == '}')) {
        fail("missing ';' after value");
        return std::nullopt;
      }
    }
  }

  // After "(".
  std::optional<Array> parseArrayBody() {
    Array array;
    while (true) {
      if (!skipSpace()) return std::nullopt;
      // Checking ')' at the top of each turn accepts both "()" and a trailing comma, as in "( a,
      // b, )".
      if (peek() == ')') {
        ++m_pos;
        return array;
      }
      if (atEnd()) {
        fail("unterminated array");
        return std::nullopt;
      }
      auto value = parseValue();
      if (!value) return std::nullopt;
      array.push_back(std::move(*value));
      if (!skipSpace()) return std::nullopt;
      if (peek() == ',') {
        ++m_pos;
      } else if (peek() != ')') {
        if (atEnd()) {
          fail("unterminated array");
        } else {
          fail("missing ',' between array items");
        }
        return std::nullopt;
      }
    }
  }

  // Borrowed, not owned. Every string and data value is copied out of it, so the result does not
  // refer to the input.
  std::string_view m_text;
  std::size_t m_pos = 0;
  int m_depth = 0;
  std::string m_error;
  // Offset of the first recorded error, used only to compute its line number.
  std::size_t m_errorAt = 0;
};

}  // namespace

base::Result<Value, std::string> parseTextPropertyList(std::string_view bytes) {
  // A new reader for each call, so no position, depth or error carries over between documents.
  return TextReader(bytes).document();
}

}  // namespace zorvan::worker
