// The comparison of one probe record with the baseline stored for its source: a pure function of
// the record, what is stored, the installation, the rule version and the time. The history store
// (History.h) reads what it needs, calls it, and writes what it says.
//
// Which records count (countsForHistory): complete ("ok") records, and agent-log records that are
// "partial" or "limit" as well. Which are tied to a rule version (tiedToRuleVersion): complete
// records of every source but the activity source, the agent logs, the enrollment and the FileVault
// sources.
//
// compareBaseline:
//   - every row becomes an entry under its key, the SHA-256 hex of the installation and the row's
//     id (History::entryKey); a non-activity entry's revision is the SHA-256 hex of the
//     installation, the row's revision, name, info and vendor;
//   - a record tied to a rule version drops a stored baseline taken under another version (none
//     stored counts as kDefaultRuleVersion: `rebaselined`), and asks for the version to be stored
//     when it is not stored yet or differs;
//   - the stored baseline is compared with the record's entry by entry, in key order; without one,
//     nothing is compared, except for the activity source, the agent logs and the agents, which
//     are compared with an empty baseline (a first agents record counts only its activity rows);
//   - no event for: an equal entry; an activity row that vanished; on a first agents record, any
//     non-activity row; for agent logs, any row that is not an activity row observed within the
//     window; an entry that only gained a privacy service;
//   - an event's action is "observed" for an activity row, else "added", "removed" or "modified";
//     its time is the row's observation time when that lies within [now - kEventRetentionSeconds,
//     now + kFutureSlackSeconds] (but never after now), else now; its reference is the entry key;
//   - a complete record of any source but the activity source asks for its baseline to be stored
//     when it differs from the stored one;
//   - a stored baseline that cannot be read counts as none, and the record is not compared at all
//     (not even with an empty baseline): the record's rows become the new baseline silently, and
//     where the record stores none (agent logs that are not complete, the activity source) the
//     unreadable one is to be dropped, so it is met once and not again at every call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auditcore/BaselineEntry.h"
#include "auditcore/Change.h"
#include "auditcore/Probe.h"

namespace zorvan::auditcore {

// Event retention, and the oldest observation time accepted.
inline constexpr double kEventRetentionSeconds = 2'592'000;
// How far in the future an observation time may lie.
inline constexpr double kFutureSlackSeconds = 300;
// The rule version assumed for a source that has none stored.
inline constexpr std::string_view kDefaultRuleVersion = "1.0.0";

struct StoredBaseline {
  std::optional<Baseline> baseline;        // none: nothing stored for the source
  std::optional<std::string> ruleVersion;  // none: no version stored
  bool unreadable = false;                 // a baseline is stored but does not decode
};

struct BaselineComparison {
  std::vector<Change> changes;  // in key order; ids are left 0
  std::optional<Baseline> baselineToStore;
  std::optional<std::string> ruleVersionToStore;
  bool rebaselined = false;
  bool dropStoredBaseline =
      false;  // the unreadable stored baseline goes, with nothing in its place
};

bool countsForHistory(const Probe& probe);
bool tiedToRuleVersion(const Probe& probe);

// `now` in seconds since 1970.
BaselineComparison compareBaseline(const Probe& probe, StoredBaseline stored,
                                   std::string_view installation, const std::string& ruleVersion,
                                   double now);

}  // namespace zorvan::auditcore
