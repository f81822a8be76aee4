// The management server a Mac reports, reduced to one canonical host name or IP address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvan::worker {

// The canonical text form of an IPv4 or IPv6 address (no brackets, no zone); nothing when the
// text is not exactly one address.
std::optional<std::string> canonicalIpAddress(std::string_view text);

// The host of a management server address, or "" when the address is not usable:
// - a bare host or IP address is read as if "https://" stood in front of it; a bare text holding
//   "/", "?", "#" or "@" is refused;
// - a URL must be https (scheme in any letter case), carry no user information and have an
//   authority ("https:host" is refused);
// - the host loses its port, its brackets and one trailing dot and is lower-cased; it must be an
//   IP address (returned in canonical form) or 1 to 253 characters of DNS labels, each 1 to 63
//   letters, digits or inner hyphens;
// - texts over 8,192 bytes (after trimming) are refused unread.
std::string managementHost(std::string_view text);

}  // namespace zorvan::worker
