#include "worker/coreworker/audit/management/management_host.h"

#include <arpa/inet.h>

#include <array>

#include "worker/coreworker/audit/model/text.h"

namespace zorvan::worker {
namespace {

constexpr std::size_t kMaxAddressBytes = 8192;
constexpr std::size_t kMaxHostLength = 253;
constexpr std::size_t kMaxLabelLength = 63;

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool isLabel(std::string_view label) {
  if (label.empty() || label.size() > kMaxLabelLength) return false;
  if (!isAlnum(label.front()) || !isAlnum(label.back())) return false;
  for (char c : label) {
    if (!isAlnum(c) && c != '-') return false;
  }
  return true;
}

bool isDnsName(std::string_view host) {
  std::size_t start = 0;
  while (true) {
    const auto dot = host.find('.', start);
    if (!isLabel(host.substr(start, dot == std::string_view::npos ? dot : dot - start))) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool isSchemeChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool isPort(std::string_view port) {
  for (char c : port) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

struct Authority {
  std::string host;
  bool bracketed = false;
};

// The host part of an absolute https URL, or nothing when the text is not one.
std::optional<Authority> httpsAuthority(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view scheme = url.substr(0, colon);
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (!isSchemeChar(scheme[i], i == 0)) return std::nullopt;
  }
  if (asciiLower(scheme) != "https") return std::nullopt;
  std::string_view rest = url.substr(colon + 1);
  // Without "//" the URL is opaque and names no host.
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;

  Authority out;
  if (authority.starts_with("[")) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && (after.front() != ':' || !isPort(after.substr(1)))) return std::nullopt;
    out.host = std::string(authority.substr(1, close - 1));
    out.bracketed = true;
    return out;
  }
  const auto portColon = authority.rfind(':');
  if (portColon != std::string_view::npos) {
    if (!isPort(authority.substr(portColon + 1))) return std::nullopt;
    out.host = std::string(authority.substr(0, portColon));
  } else {
    out.host = std::string(authority);
  }
  return out;
}

}  // namespace

std::optional<std::string> canonicalIpAddress(std::string_view text) {
  // inet_pton wants a terminated string, and a NUL inside the text must not cut it short.
  if (text.empty() || text.size() > INET6_ADDRSTRLEN || text.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string address(text);
  std::array<unsigned char, 16> bytes{};
  std::array<char, INET6_ADDRSTRLEN> out{};
  if (::inet_pton(AF_INET, address.c_str(), bytes.data()) == 1) {
    if (::inet_ntop(AF_INET, bytes.data(), out.data(), out.size()) == nullptr) return std::nullopt;
    return std::string(out.data());
  }
  if (::inet_pton(AF_INET6, address.c_str(), bytes.data()) == 1) {
    if (::inet_ntop(AF_INET6, bytes.data(), out.data(), out.size()) == nullptr) return std::nullopt;
    return std::string(out.data());
  }
  return std::nullopt;
}

std::string managementHost(std::string_view text) {
  const std::string_view trimmed = trimAsciiSpace(text);
  if (trimmed.empty() || trimmed.size() > kMaxAddressBytes) return "";

  std::string url;
  if (trimmed.find("://") == std::string_view::npos) {
    if (auto ip = canonicalIpAddress(trimmed)) return *ip;
    if (trimmed.find_first_of("/?#@") != std::string_view::npos) return "";
    url = "https://" + std::string(trimmed);
  } else {
    url = std::string(trimmed);
  }

  const auto authority = httpsAuthority(url);
  if (!authority) return "";
  std::string host = authority->host;
  if (host.ends_with('.')) host.pop_back();
  host = asciiLower(host);
  if (host.empty() || host.size() > kMaxHostLength) return "";

  if (auto ip = canonicalIpAddress(host)) return *ip;
  // Brackets are only for IPv6 literals; anything else inside them is not a host.
  if (authority->bracketed) return "";
  return isDnsName(host) ? host : "";
}

}  // namespace zorvan::worker
