// The application's merged picture of the Mac: the latest record of every probe source, all
// their rows, and the verdicts shown from them (enrollment, partial, score, tier) together with
// the comparison of privacy grants that different probes report for the same subject.
//
// An immutable value: the row index and the grant comparison are computed when it is made, the
// verdicts on demand. merging() and invalidating() return new snapshots.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "auditcore/Finding.h"
#include "auditcore/Probe.h"
#include "auditcore/Text.h"

namespace zorvan::auditcore {

// The enrollment verdict of a set of records: "yes" or "no" when the first "enrollment" record is
// complete and its "enrollment" rows agree on that state; "unknown" otherwise.
std::string_view enrollmentState(std::span<const Probe> probes);

class Snapshot {
 public:
  // The empty snapshot: no probes, never updated, no rule version.
  Snapshot() = default;
  Snapshot(std::vector<Probe> probes, std::optional<TimePoint> updated, std::string ruleVersion);

  // Replaces the records of the given probes' sources, keeps every other record, sorts by source
  // (byte order) and stamps `at`; the rule version stays unless a new one is given.
  Snapshot merging(const std::vector<Probe>& probes, TimePoint at,
                   std::optional<std::string> ruleVersion = std::nullopt) const;
  // Marks the named probe sources (all fifteen for an empty list; unknown words and "unified"
  // are ignored) as failed records with no rows, as of `at`.
  Snapshot invalidating(const std::vector<std::string>& sources, TimePoint at) const;
  Snapshot invalidating(const std::vector<std::string>& sources) const;

  const std::string& ruleVersion() const { return m_ruleVersion; }
  const std::vector<Probe>& probes() const { return m_probes; }
  const std::optional<TimePoint>& updated() const { return m_updated; }
  // Every row of every probe, in probe order; rows with equal ids are all kept.
  const std::vector<Finding>& rows() const { return m_rows; }
  // Row id to the source of the probe it came from (the later probe wins for a repeated id).
  const std::map<std::string, std::string>& rowSources() const { return m_rowSources; }

  std::string_view enrollment() const;  // "yes", "no" or "unknown"
  std::string_view state() const;       // "managedMac", "unmanaged" or "uncertain"
  // Enrolled, but the profile probe saw no device-scope profile.
  bool limitedProfileVisibility() const;
  bool partial() const;
  int score() const;  // 0 to 100
  int tier() const;   // 0, 1 or 2

  // Subjects whose grants come from at least two kinds, one of them a managed grant.
  std::size_t matchedPermissions() const { return m_matchedSubjects.size(); }
  // Matched subjects with both an "allow" and a "deny" grant.
  std::size_t differingPermissions() const { return m_differingSubjects.size(); }
  bool isMatched(const Finding& row, bool differencesOnly) const;
  // The other grants of the row's subject, in row order, without rows of the same id.
  std::vector<Finding> related(const Finding& row) const;

  bool operator==(const Snapshot&) const = default;

 private:
  const Probe* firstProbe(std::string_view source) const;

  std::string m_ruleVersion;
  std::vector<Probe> m_probes;
  std::optional<TimePoint> m_updated;
  std::vector<Finding> m_rows;
  std::map<std::string, std::string> m_rowSources;
  std::map<std::string, std::vector<Finding>> m_permissions;
  std::set<std::string> m_matchedSubjects;
  std::set<std::string> m_differingSubjects;
};

}  // namespace zorvan::auditcore
