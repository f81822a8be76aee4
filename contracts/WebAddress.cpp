#include "contracts/WebAddress.h"

#include <cctype>

namespace zorvan::contracts {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isUnreserved(char c) {
  return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}
bool isUriChar(char c) {
  return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '/' || c == '?' || c == '#' ||
         c == '[' || c == ']' || c == '@' || c == '%';
}

// Every "%" must start a complete escape; every other byte must be a URI character.
bool hasOnlyUriCharacters(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!isUriChar(c)) return false;
    if (c == '%') {
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 2;
    }
  }
  return true;
}

bool isSchemeText(std::string_view s) {
  if (s.empty() || !isAlpha(s.front())) return false;
  for (char c : s) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool isPathChar(char c) {
  return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/';
}

}  // namespace

std::optional<WebAddress> WebAddress::parse(std::string_view text) {
  if (text.empty() || !hasOnlyUriCharacters(text)) return std::nullopt;
  WebAddress out;
  out.m_text = std::string(text);
  std::string_view rest = text;

  const std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    std::string_view fragment = rest.substr(hash + 1);
    if (fragment.find('#') != std::string_view::npos) return std::nullopt;
    out.m_fragment = std::string(fragment);
    rest = rest.substr(0, hash);
  }
  const std::size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    out.m_query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  const std::size_t colon = rest.find(':');
  const std::size_t slash = rest.find('/');
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
    std::string_view scheme = rest.substr(0, colon);
    if (!isSchemeText(scheme)) return std::nullopt;
    out.m_scheme = std::string(scheme);
    rest = rest.substr(colon + 1);
  }
  if (rest.starts_with("//")) {
    rest = rest.substr(2);
    const std::size_t end = rest.find('/');
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    out.m_authority = std::string(authority);

    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      std::string_view userinfo = authority.substr(0, at);
      authority = authority.substr(at + 1);
      if (userinfo.find('@') != std::string_view::npos) return std::nullopt;
      const std::size_t split = userinfo.find(':');
      out.m_user = std::string(userinfo.substr(0, split));
      if (split != std::string_view::npos) out.m_password = std::string(userinfo.substr(split + 1));
    }
    std::string_view host = authority;
    std::string_view port;
    bool hasPort = false;
    if (authority.starts_with('[')) {
      const std::size_t close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      host = authority.substr(0, close + 1);
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after.front() != ':') return std::nullopt;
        hasPort = true;
        port = after.substr(1);
      }
    } else {
      const std::size_t portColon = authority.find(':');
      if (portColon != std::string_view::npos) {
        host = authority.substr(0, portColon);
        hasPort = true;
        port = authority.substr(portColon + 1);
      }
      if (host.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    }
    if (hasPort && !port.empty()) {
      std::uint32_t value = 0;
      if (port.size() > 5) return std::nullopt;
      for (char c : port) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
      }
      if (value > 65535) return std::nullopt;
      out.m_port = static_cast<std::uint16_t>(value);
    }
    if (!host.empty()) out.m_host = std::string(host);
  }
  if (rest.find_first_of("[]") != std::string_view::npos) return std::nullopt;
  out.m_path = std::string(rest);
  return out;
}

std::string WebAddress::decodedPath() const {
  std::string out;
  out.reserve(m_path.size());
  for (std::size_t i = 0; i < m_path.size(); ++i) {
    if (m_path[i] == '%' && i + 2 < m_path.size()) {
      out.push_back(static_cast<char>(hexValue(m_path[i + 1]) * 16 + hexValue(m_path[i + 2])));
      i += 2;
    } else {
      out.push_back(m_path[i]);
    }
  }
  return out;
}

WebAddress WebAddress::appendingPathComponent(std::string_view component, bool isDirectory) const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  WebAddress out = *this;
  if (out.m_path.empty() || out.m_path.back() != '/') out.m_path.push_back('/');
  for (char c : component) {
    if (isPathChar(c)) {
      out.m_path.push_back(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out.m_path.push_back('%');
      out.m_path.push_back(kHex[byte >> 4]);
      out.m_path.push_back(kHex[byte & 0x0F]);
    }
  }
  if (isDirectory && out.m_path.back() != '/') out.m_path.push_back('/');
  out.rebuildText();
  return out;
}

void WebAddress::rebuildText() {
  m_text.clear();
  if (m_scheme) m_text += *m_scheme + ":";
  if (m_authority) m_text += "//" + *m_authority;
  m_text += m_path;
  if (m_query) m_text += "?" + *m_query;
  if (m_fragment) m_text += "#" + *m_fragment;
}

}  // namespace zorvan::contracts
