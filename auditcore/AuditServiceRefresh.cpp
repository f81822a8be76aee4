// The catalog download lives in a file of its own: a program that never refreshes (the headless
// run) links none of the HTTPS client's code and so needs none of its libraries.
#include <memory>
#include <utility>

#include "auditcore/AuditService.h"

namespace zorvan::auditcore {

bool AuditService::refreshRules(bool manual, std::stop_token stop) {
  std::shared_ptr<CatalogFetcher> fetcher;
  {
    Turn turn(*this, stop);
    if (!turn.entered()) return false;
    rules();
    if (!m_refresh.begin(manual, m_options.bootClock())) return false;
    if (!m_options.fetcher) m_options.fetcher = std::make_shared<CurlCatalogFetcher>();
    fetcher = m_options.fetcher;
  }

  // The download runs without holding the service: scans go on meanwhile, and a second refresh
  // is refused by the running mark.
  FetchResult download = FetchResult::failure(FetchError::cancellation());
  try {
    download = fetcher->fetch(stop);
  } catch (...) {
    Turn turn(*this, {});
    m_refresh.finish(rules(), download, /*cancelled=*/true, m_options.bootClock());
    throw;
  }
  Turn turn(*this, {});
  return m_refresh.finish(rules(), download, stop.stop_requested(), m_options.bootClock());
}

}  // namespace zorvan::auditcore
