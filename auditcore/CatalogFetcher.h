// Downloading the current rule catalog from the product's website.
//
// CatalogFetcher is what the scan service calls; CurlCatalogFetcher is the real one: one
// httpsGet() (HttpsTransfer.h, which states the transfer rules) of `website` +
// "rules/current.json" on the website, at most kMaxEnvelopeBytes.
// A fetch returns the body bytes or a FetchError:
//   - catalog: a SignedRuleCatalog::Failure (origin, status or size);
//   - network: libcurl's error (its CURLcode: no connection, TLS or certificate failure, time-out,
//     an address whose scheme is not https);
//   - cancelled: the stop token was triggered; the download ends within about a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "auditcore/HttpsTransfer.h"
#include "auditcore/SignedRuleCatalog.h"
#include "base/Result.h"
#include "contracts/WebAddress.h"

namespace zorvan::auditcore {

struct FetchError {
  enum class Kind { catalog, network, cancelled };

  Kind kind = Kind::network;
  SignedRuleCatalog::Failure failure = SignedRuleCatalog::Failure::size;  // for `catalog`
  std::int32_t networkCode = 0;                                           // for `network`

  static FetchError catalogFailure(SignedRuleCatalog::Failure failure) {
    return {Kind::catalog, failure, 0};
  }
  static FetchError network(std::int32_t code) {
    return {Kind::network, SignedRuleCatalog::Failure::size, code};
  }
  static FetchError cancellation() {
    return {Kind::cancelled, SignedRuleCatalog::Failure::size, 0};
  }

  // What "rules.failed" logs as "code": the Failure's position, or libcurl's code negated, so a
  // network error never reads as one of the catalog's own codes.
  std::int64_t code() const {
    return kind == Kind::catalog ? static_cast<std::int64_t>(failure)
                                 : -static_cast<std::int64_t>(networkCode);
  }
  bool operator==(const FetchError&) const = default;
};

using FetchResult = base::Result<std::string, FetchError>;

class CatalogFetcher {
 public:
  virtual ~CatalogFetcher() = default;
  // Blocks until the body is in, the fetch failed, or `stop` was triggered.
  virtual FetchResult fetch(std::stop_token stop) = 0;
};

class CurlCatalogFetcher final : public CatalogFetcher {
 public:
  struct Options {
    contracts::WebAddress website;
    // Trust only these authorities (a PEM file) instead of the system's; tests use their own.
    std::optional<std::filesystem::path> caBundle;
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds idleTimeout{10'000};
    std::chrono::milliseconds totalTimeout{15'000};
  };

  // The product's website and the system's authorities.
  CurlCatalogFetcher();
  explicit CurlCatalogFetcher(Options options);

  // website + "rules/current.json".
  static contracts::WebAddress catalogAddress(const contracts::WebAddress& website);

  FetchResult fetch(std::stop_token stop) override;

 private:
  Options m_options;
};

}  // namespace zorvan::auditcore
