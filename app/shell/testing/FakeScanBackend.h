#pragma once

// A ScanBackend completed by hand: the fake for tests of the view model. Every call is recorded
// and stays pending until the test completes it (oldest first, per kind of call); completing runs
// the caller's completion right there, on the test's (main) thread. Destroying the fake drops the
// pending completions, as the real backend does.

#include <deque>
#include <optional>
#include <utility>

#include "app/shell/viewmodel/ScanBackend.h"

namespace zorvan::shell {

class FakeScanBackend final : public ScanBackend {
 public:
  struct ScanCall {
    bool deep = false;
    std::vector<std::string> sources;
    std::string reason;
    std::stop_token stop;
  };

  void scan(bool deep, std::vector<std::string> sources, std::string reason, std::stop_token stop,
            std::function<void(ScanOutcome)> done) override;
  void record(std::vector<auditcore::Probe> probes, std::int64_t scanID,
              std::function<void(auditcore::ScanResult)> done) override;
  void refreshRules(bool manual, std::stop_token stop,
                    std::function<void(bool staged)> done) override;
  void clear(std::function<void(ClearOutcome)> done) override;

  // Every call so far, in order, completed or not.
  const std::vector<ScanCall>& scans() const { return m_scans; }
  const std::vector<std::vector<auditcore::Probe>>& records() const { return m_records; }
  const std::vector<bool>& refreshes() const { return m_refreshes; }
  int clears() const { return m_clears; }

  std::size_t pendingScans() const { return m_pendingScans.size(); }
  std::size_t pendingRecords() const { return m_pendingRecords.size(); }
  std::size_t pendingRefreshes() const { return m_pendingRefreshes.size(); }
  std::size_t pendingClears() const { return m_pendingClears.size(); }
  // The stop token of the oldest pending scan; none when no scan is pending.
  std::optional<std::stop_token> pendingScanStop() const;

  // Complete the oldest pending call of the kind; false when none is pending.
  bool completeScan(ScanOutcome outcome);
  bool completeRecord(auditcore::ScanResult result);
  bool completeRefresh(bool staged);
  bool completeClear(ClearOutcome outcome);

 private:
  template <typename Outcome>
  static bool completeOldest(std::deque<std::function<void(Outcome)>>& pending, Outcome outcome) {
    if (pending.empty()) return false;
    auto done = std::move(pending.front());
    pending.pop_front();
    done(std::move(outcome));
    return true;
  }

  std::vector<ScanCall> m_scans;
  std::vector<std::vector<auditcore::Probe>> m_records;
  std::vector<bool> m_refreshes;
  int m_clears = 0;
  std::deque<std::stop_token> m_pendingScanStops;
  std::deque<std::function<void(ScanOutcome)>> m_pendingScans;
  std::deque<std::function<void(auditcore::ScanResult)>> m_pendingRecords;
  std::deque<std::function<void(bool)>> m_pendingRefreshes;
  std::deque<std::function<void(ClearOutcome)>> m_pendingClears;
};

}  // namespace zorvan::shell
