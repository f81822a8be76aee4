#pragma once

// An absolute or relative web address split into its parts, as RFC 3986 writes them.
//
// parse() accepts only printable ASCII from the URI character set, with "%" always followed by two
// hexadecimal digits; spaces, non-ASCII text, a second "#" or a non-numeric port make it fail.
// Parts keep their letter case and their percent escapes (nothing is folded or decoded), because
// the origin check compares them as exact strings. A part that is absent differs from one that is
// present but empty: "https://host/a?" has an empty query, "https://host/a" has none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvan::contracts {

class WebAddress {
 public:
  static std::optional<WebAddress> parse(std::string_view text);

  const std::string& text() const { return m_text; }
  const std::optional<std::string>& scheme() const { return m_scheme; }
  const std::optional<std::string>& user() const { return m_user; }
  const std::optional<std::string>& password() const { return m_password; }
  const std::optional<std::string>& host() const { return m_host; }
  const std::optional<std::uint16_t>& port() const { return m_port; }
  const std::string& path() const { return m_path; }
  // The path with its percent escapes decoded (invalid UTF-8 stays as the raw bytes).
  std::string decodedPath() const;
  const std::optional<std::string>& query() const { return m_query; }
  const std::optional<std::string>& fragment() const { return m_fragment; }

  // The address with one more path component: a "/" is put between the path and the component
  // unless the path already ends in one; with isDirectory the result ends in "/". Characters
  // that a path cannot hold are percent-encoded. Query and fragment stay as they are.
  WebAddress appendingPathComponent(std::string_view component, bool isDirectory = false) const;

  friend bool operator==(const WebAddress& a, const WebAddress& b) { return a.m_text == b.m_text; }

 private:
  WebAddress() = default;
  void rebuildText();

  std::string m_text;
  std::optional<std::string> m_scheme;
  std::optional<std::string> m_authority;
  std::optional<std::string> m_user;
  std::optional<std::string> m_password;
  std::optional<std::string> m_host;
  std::optional<std::uint16_t> m_port;
  std::string m_path;
  std::optional<std::string> m_query;
  std::optional<std::string> m_fragment;
};

}  // namespace zorvan::contracts
