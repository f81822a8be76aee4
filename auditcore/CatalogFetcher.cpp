#include "auditcore/CatalogFetcher.h"

#include "contracts/Product.h"

namespace zorvan::auditcore {

namespace {

FetchError fetchError(const TransferError& error) {
  switch (error.kind) {
    case TransferError::Kind::refused:
      switch (error.rule) {
        case TransferError::Rule::origin:
          return FetchError::catalogFailure(SignedRuleCatalog::Failure::origin);
        case TransferError::Rule::status:
          return FetchError::catalogFailure(SignedRuleCatalog::Failure::status);
        case TransferError::Rule::size:
          return FetchError::catalogFailure(SignedRuleCatalog::Failure::size);
      }
      break;
    case TransferError::Kind::network:
      return FetchError::network(error.networkCode);
    case TransferError::Kind::cancelled:
      return FetchError::cancellation();
  }
  return FetchError::network(error.networkCode);
}

}  // namespace

CurlCatalogFetcher::CurlCatalogFetcher()
    : CurlCatalogFetcher(Options{contracts::Product::website(), std::nullopt}) {}

CurlCatalogFetcher::CurlCatalogFetcher(Options options) : m_options(std::move(options)) {}

contracts::WebAddress CurlCatalogFetcher::catalogAddress(const contracts::WebAddress& website) {
  return website.appendingPathComponent("rules").appendingPathComponent("current.json");
}

FetchResult CurlCatalogFetcher::fetch(std::stop_token stop) {
  auto result = httpsGet(
      HttpsRequest{
          .address = catalogAddress(m_options.website),
          .origin = m_options.website,
          .maxBytes = SignedRuleCatalog::kMaxEnvelopeBytes,
          .caBundle = m_options.caBundle,
          .connectTimeout = m_options.connectTimeout,
          .idleTimeout = m_options.idleTimeout,
          .totalTimeout = m_options.totalTimeout,
      },
      std::move(stop));
  if (!result) return FetchResult::failure(fetchError(result.error()));
  return std::move(*result);
}

}  // namespace zorvan::auditcore
