// One HTTPS GET under the download rules shared by the rule catalog and the update check.
//
// httpsGet() blocks until the body is in, the transfer failed, or `stop` was triggered (the
// transfer then ends within about a second). It returns the body or a TransferError:
//   - refused: the address or the response broke a rule (origin, status or size, below);
//   - network: libcurl's error (its CURLcode, positive: no connection, TLS or certificate failure,
//     time-out, an address whose scheme is not https);
//   - cancelled: `stop` was triggered.
//
// The rules: https only; before anything is sent, `address` must lie on `origin`
// (Product::isTrustedOrigin: same scheme, host and port, no user or password), else origin. The
// certificate chain and the host name are always verified (against the system's authorities, or
// only against `caBundle` when it is set); no redirect is followed; no cookies, no .netrc, no
// cache, nothing kept between transfers (each is a fresh handle and connection); no content
// encoding asked for. Time limits: `connectTimeout` to connect, no byte for `idleTimeout` (rounded
// up to whole seconds) once connected, `totalTimeout` for the whole transfer. Then, in this order,
// before the first body byte is kept (and once more after an empty body): the final address equals
// the requested one, else origin; the status is 200 (a 3xx redirect included), else status; an
// announced length is at most `maxBytes`, else size. The body is refused with size as soon as it
// grows past `maxBytes`, announced or not.
//
// Any thread; transfers share nothing. The process is expected to ignore SIGPIPE (libcurl runs
// without touching signals).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "base/Result.h"
#include "contracts/WebAddress.h"

namespace zorvan::auditcore {

struct HttpsRequest {
  contracts::WebAddress address;
  contracts::WebAddress origin;  // the site `address` must lie on
  std::size_t maxBytes = 0;
  // Trust only these authorities (a PEM file) instead of the system's; tests use their own.
  std::optional<std::filesystem::path> caBundle;
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds idleTimeout{10'000};
  std::chrono::milliseconds totalTimeout{15'000};
};

struct TransferError {
  enum class Kind { refused, network, cancelled };
  enum class Rule { origin, status, size };

  Kind kind = Kind::network;
  Rule rule = Rule::origin;      // for `refused`
  std::int32_t networkCode = 0;  // for `network`: libcurl's code

  static TransferError refusal(Rule rule) { return {Kind::refused, rule, 0}; }
  static TransferError network(std::int32_t code) { return {Kind::network, Rule::origin, code}; }
  static TransferError cancellation() { return {Kind::cancelled, Rule::origin, 0}; }
  bool operator==(const TransferError&) const = default;
};

using TransferResult = base::Result<std::string, TransferError>;

TransferResult httpsGet(const HttpsRequest& request, std::stop_token stop);

}  // namespace zorvan::auditcore
