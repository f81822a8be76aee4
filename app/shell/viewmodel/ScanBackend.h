#pragma once

// What the view model needs of the audit service: a scan, a recording of activity, a rule
// refresh and clearing the history, each started on the main thread and finished there.
//
// Every operation returns at once; its completion runs later on the main thread, exactly once,
// never from inside the call, and never after the backend is destroyed. Destroying the backend
// stops what is running (as if every stop token were stopped), waits for it to end and drops the
// completions that have not run.
//
// scan: AuditService::scan with `stop`: stopping it terminates the worker, and the completion
//   still runs (usually with ScanCancelled).
// record: AuditService::record; never fails (a storage error is inside the result).
// refreshRules: AuditService::refreshRules; `staged` is true when a newer catalog was staged.
// clear: AuditService::clear.
//
// Implementations: AuditServiceBackend (the real service, on threads of its own) and
// FakeScanBackend (completed by hand in tests).

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "auditcore/AuditService.h"
#include "auditcore/History.h"
#include "auditcore/Probe.h"
#include "auditcore/ScanResult.h"
#include "base/Result.h"

namespace zorvan::shell {

class ScanBackend {
 public:
  using ScanOutcome = base::Result<auditcore::ScanResult, auditcore::ScanError>;
  using ClearOutcome = base::Result<std::monostate, auditcore::HistoryError>;

  virtual ~ScanBackend() = default;

  virtual void scan(bool deep, std::vector<std::string> sources, std::string reason,
                    std::stop_token stop, std::function<void(ScanOutcome)> done) = 0;
  virtual void record(std::vector<auditcore::Probe> probes, std::int64_t scanID,
                      std::function<void(auditcore::ScanResult)> done) = 0;
  virtual void refreshRules(bool manual, std::stop_token stop,
                            std::function<void(bool staged)> done) = 0;
  virtual void clear(std::function<void(ClearOutcome)> done) = 0;
};

}  // namespace zorvan::shell
