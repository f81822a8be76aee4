// The once-a-day refresh of the rule catalog: when a download may start, and what its outcome
// does to the rule store. The scan service owns one and calls begin() and finish() while it holds
// the service (see AuditService.h); the download itself runs between them, without holding it.
//
// begin(manual, now) refuses (false) while a refresh is running, and an automatic refresh until
// kInterval has passed since the last attempt; a manual one ignores the clock. It marks the
// refresh running.
//
// finish(...) always clears the running mark, whatever the outcome:
//   - cancelled (the stop token, or the download reported cancellation): nothing else changes;
//   - the download or the verification failed: "rules.failed" with "code" (the Failure's position,
//     the decoding error's code or libcurl's code), and the attempt counts as made
//     kFailedAttemptAge ago, i.e. the next automatic attempt is allowed one hour later;
//   - verified: staged when newer than the store's current version ("rules.staged"), else dropped
//     ("rules.current"), both with "bytes"; the attempt is noted at `now`.
// It returns whether a catalog was staged. Events go to the store's logger.
//
// run() does the whole refresh in one call (begin, fetch, finish) on the caller's thread; the
// running mark is cleared on every way out, an exception included.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

#include "auditcore/BootClock.h"
#include "auditcore/CatalogFetcher.h"
#include "auditcore/RuleStore.h"

namespace zorvan::auditcore {

class RuleRefresh {
 public:
  static constexpr std::chrono::seconds kInterval{86'400};
  // A failed attempt counts as made this long ago.
  static constexpr std::chrono::seconds kFailedAttemptAge{82'800};

  bool begin(bool manual, BootClock::time_point now);
  bool finish(RuleStore& store, const FetchResult& download, bool cancelled,
              BootClock::time_point now);
  bool run(bool manual, RuleStore& store, CatalogFetcher& fetcher, std::stop_token stop,
           const std::function<BootClock::time_point()>& now = &BootClock::now);

  bool checking() const { return m_checking; }
  const std::optional<BootClock::time_point>& lastCheck() const { return m_lastCheck; }

 private:
  bool m_checking = false;
  std::optional<BootClock::time_point> m_lastCheck;
};

}  // namespace zorvan::auditcore
