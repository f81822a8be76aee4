#include "auditcore/RuleRefresh.h"

namespace zorvan::auditcore {

bool RuleRefresh::begin(bool manual, BootClock::time_point now) {
  if (m_checking) return false;
  if (!manual && m_lastCheck && now - *m_lastCheck < kInterval) return false;
  m_checking = true;
  return true;
}

bool RuleRefresh::finish(RuleStore& store, const FetchResult& download, bool cancelled,
                         BootClock::time_point now) {
  m_checking = false;
  if (cancelled || (!download && download.error().kind == FetchError::Kind::cancelled)) {
    return false;
  }
  const auto failed = [&](std::int64_t code) {
    m_lastCheck = now - kFailedAttemptAge;
    store.logger().event("rules.failed", {{"code", code}});
    return false;
  };
  if (!download) return failed(download.error().code());
  auto catalog = store.verify(*download);
  if (!catalog) return failed(errorCode(catalog.error()));

  const bool staged = store.stage(std::move(*catalog));
  m_lastCheck = now;
  store.logger().event(staged ? "rules.staged" : "rules.current",
                       {{"bytes", static_cast<std::int64_t>(download->size())}});
  return staged;
}

bool RuleRefresh::run(bool manual, RuleStore& store, CatalogFetcher& fetcher, std::stop_token stop,
                      const std::function<BootClock::time_point()>& now) {
  if (!begin(manual, now())) return false;
  // Clears the running mark should the fetch or the store throw; a stuck mark would refuse every
  // later refresh.
  struct Unmark {
    bool& checking;
    ~Unmark() { checking = false; }
  } unmark{m_checking};
  const FetchResult download = fetcher.fetch(stop);
  return finish(store, download, stop.stop_requested(), now());
}

}  // namespace zorvan::auditcore
