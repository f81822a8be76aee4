// What one scan (or one recording of management activity) hands back to the application.
//
// After a storage failure the probes are still there, but history and changes are empty,
// installation is "" and storageError is set: a scan never fails because the history could not be
// opened, written or read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "auditcore/Change.h"
#include "auditcore/Probe.h"

namespace zorvan::auditcore {

struct ScanResult {
  // The installed catalog's version, else the built-in one; a staged catalog never counts.
  std::string ruleVersion;
  // The scan number; 0 for records of management activity.
  std::int64_t scanID = 0;
  // The probes as recorded, in the worker's order.
  std::vector<Probe> probes;
  // The newest events after recording, newest first.
  std::vector<Change> history;
  // The events this recording produced.
  std::vector<Change> changes;
  // The history's installation identifier.
  std::string installation;
  bool storageError = false;

  bool operator==(const ScanResult&) const = default;
};

}  // namespace zorvan::auditcore
