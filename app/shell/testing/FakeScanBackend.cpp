/*
 * Records each backend call and queues its completion in a deque for that kind of call. A test
 * completes the oldest one by hand, and the completion runs synchronously inside that call.
 */
#include "app/shell/testing/FakeScanBackend.h"

namespace zorvan::shell {

void FakeScanBackend::scan(bool deep, std::vector<std::string> sources, std::string reason,
                           std::stop_token stop, std::function<void(ScanOutcome)> done) {
  // The token is kept both in the call record and in the pending queue, so pendingScanStop follows
  // the oldest incomplete scan.
  m_scans.push_back({deep, std::move(sources), std::move(reason), stop});
  m_pendingScanStops.push_back(std::move(stop));
  m_pendingScans.push_back(std::move(done));
}

// The scan id is ignored.
void FakeScanBackend::record(std::vector<auditcore::Probe> probes, std::int64_t,
                             std::function<void(auditcore::ScanResult)> done) {
  m_records.push_back(std::move(probes));
  m_pendingRecords.push_back(std::move(done));
}

void FakeScanBackend::refreshRules(bool manual, std::stop_token,
                                   std::function<void(bool staged)> done) {
  m_refreshes.push_back(manual);
  m_pendingRefreshes.push_back(std::move(done));
}

void FakeScanBackend::clear(std::function<void(ClearOutcome)> done) {
  ++m_clears;
  m_pendingClears.push_back(std::move(done));
}

std::optional<std::stop_token> FakeScanBackend::pendingScanStop() const {
  if (m_pendingScanStops.empty()) return std::nullopt;
  return m_pendingScanStops.front();
}

bool FakeScanBackend::completeScan(ScanOutcome outcome) {
  // Checked before popping, so the stop and completion queues stay the same length.
  if (m_pendingScans.empty()) return false;
  m_pendingScanStops.pop_front();
  return completeOldest(m_pendingScans, std::move(outcome));
}

bool FakeScanBackend::completeRecord(auditcore::ScanResult result) {
  return completeOldest(m_pendingRecords, std::move(result));
}

bool FakeScanBackend::completeRefresh(bool staged) {
  return completeOldest(m_pendingRefreshes, staged);
}

bool FakeScanBackend::completeClear(ClearOutcome outcome) {
  return completeOldest(m_pendingClears, std::move(outcome));
}

}  // namespace zorvan::shell
