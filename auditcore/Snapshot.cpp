#include "auditcore/Snapshot.h"

#include <algorithm>
#include <array>
#include <utility>

#include "protocol/Vocabulary.h"

namespace zorvan::auditcore {

namespace {

constexpr std::array<int, 4> kRiskWeights = {0, 5, 15, 30};
constexpr int kMaxScore = 100;
constexpr std::int64_t kTierTwoRisk = 3;
constexpr int kTierTwoScore = 50;
constexpr int kTierOneAbove = 14;

}  // namespace

Snapshot::Snapshot(std::vector<Probe> probes, std::optional<TimePoint> updated,
                   std::string ruleVersion)
    : m_ruleVersion(std::move(ruleVersion)), m_probes(std::move(probes)), m_updated(updated) {
  std::size_t total = 0;
  for (const Probe& probe : m_probes) total += probe.rows.size();
  m_rows.reserve(total);
  for (const Probe& probe : m_probes) {
    for (const Finding& row : probe.rows) {
      m_rows.push_back(row);
      m_rowSources[row.id] = probe.source;
      if (row.category == "privacy" && row.subject && !row.subject->empty()) {
        m_permissions[*row.subject].push_back(row);
      }
    }
  }
  for (const auto& [subject, grants] : m_permissions) {
    std::set<std::string_view> kinds;
    bool managed = false;
    bool allow = false;
    bool deny = false;
    for (const Finding& grant : grants) {
      kinds.insert(grant.kind);
      managed = managed || grant.isManaged();
      allow = allow || grant.state == "allow";
      deny = deny || grant.state == "deny";
    }
    if (kinds.size() >= 2 && managed) {
      m_matchedSubjects.insert(subject);
      if (allow && deny) m_differingSubjects.insert(subject);
    }
  }
}

Snapshot Snapshot::merging(const std::vector<Probe>& probes, TimePoint at,
                           std::optional<std::string> ruleVersion) const {
  std::set<std::string_view> replaced;
  for (const Probe& probe : probes) replaced.insert(probe.source);
  std::vector<Probe> merged;
  merged.reserve(m_probes.size() + probes.size());
  for (const Probe& probe : m_probes) {
    if (!replaced.contains(probe.source)) merged.push_back(probe);
  }
  merged.insert(merged.end(), probes.begin(), probes.end());
  std::stable_sort(merged.begin(), merged.end(),
                   [](const Probe& a, const Probe& b) { return a.source < b.source; });
  return Snapshot(std::move(merged), at, ruleVersion ? std::move(*ruleVersion) : m_ruleVersion);
}

Snapshot Snapshot::invalidating(const std::vector<std::string>& sources, TimePoint at) const {
  std::vector<Probe> failed;
  for (std::string_view source : protocol::kProbeSources) {
    if (!sources.empty() && std::find(sources.begin(), sources.end(), source) == sources.end()) {
      continue;
    }
    Probe probe;
    probe.source = std::string(source);
    probe.status = "error";
    probe.exit = -1;
    probe.errors = 1;
    failed.push_back(std::move(probe));
  }
  return merging(failed, at);
}

Snapshot Snapshot::invalidating(const std::vector<std::string>& sources) const {
  return invalidating(sources, std::chrono::system_clock::now());
}

const Probe* Snapshot::firstProbe(std::string_view source) const {
  for (const Probe& probe : m_probes) {
    if (probe.source == source) return &probe;
  }
  return nullptr;
}

std::string_view enrollmentState(std::span<const Probe> probes) {
  const auto first = std::find_if(probes.begin(), probes.end(),
                                  [](const Probe& probe) { return probe.source == "enrollment"; });
  if (first == probes.end() || first->status != "ok") return "unknown";
  const Probe* probe = &*first;
  std::set<std::string_view> states;
  for (const Finding& row : probe->rows) {
    if (row.kind == "enrollment") states.insert(row.state);
  }
  if (states.size() == 1) {
    const std::string_view only = *states.begin();
    if (only == "yes" || only == "no") return only == "yes" ? "yes" : "no";
  }
  return "unknown";
}

std::string_view Snapshot::enrollment() const { return enrollmentState(m_probes); }

std::string_view Snapshot::state() const {
  const std::string_view enrolled = enrollment();
  if (enrolled == "yes") return "managedMac";
  if (enrolled == "no") return "unmanaged";
  return "uncertain";
}

bool Snapshot::limitedProfileVisibility() const {
  if (enrollment() != "yes") return false;
  const Probe* profiles = firstProbe("profiles");
  if (profiles == nullptr) return false;
  if (!profiles->counters || profiles->counters->empty()) return true;
  const auto it = profiles->counters->find("scope_device");
  if (it != profiles->counters->end()) return it->second == 0;
  return true;
}

bool Snapshot::partial() const {
  if (limitedProfileVisibility()) return true;
  for (const Probe& probe : m_probes) {
    const std::string_view source = probe.source;
    const std::string_view status = probe.status;
    const bool recoveryKeyUnreadable =
        source.starts_with("fv.has") && (status == "missing" || status == "denied");
    const bool optionalSourceMissing =
        status == "missing" &&
        (source == "overrides" || source == "agentLogs" || source == "userTCC");
    const bool settled = status == "ok" || status == "off";
    if (!recoveryKeyUnreadable && !optionalSourceMissing && !settled) return true;
  }
  return false;
}

int Snapshot::score() const {
  std::map<std::string_view, std::int64_t> highest;
  for (const Finding& row : m_rows) {
    if (row.risk <= 0) continue;
    std::int64_t& top = highest[row.category];
    top = std::max(top, std::min<std::int64_t>(row.risk, 3));
  }
  int sum = 0;
  for (const auto& [category, risk] : highest) sum += kRiskWeights[static_cast<std::size_t>(risk)];
  return std::min(sum, kMaxScore);
}

int Snapshot::tier() const {
  for (const Finding& row : m_rows) {
    if (row.risk == kTierTwoRisk) return 2;
  }
  const int total = score();
  if (total >= kTierTwoScore) return 2;
  if (enrollment() != "no") return 1;
  if (partial() || total > kTierOneAbove) return 1;
  return 0;
}

bool Snapshot::isMatched(const Finding& row, bool differencesOnly) const {
  if (row.category != "privacy" || !row.subject) return false;
  const auto& subjects = differencesOnly ? m_differingSubjects : m_matchedSubjects;
  return subjects.contains(*row.subject);
}

std::vector<Finding> Snapshot::related(const Finding& row) const {
  std::vector<Finding> others;
  if (!row.subject) return others;
  const auto it = m_permissions.find(*row.subject);
  if (it == m_permissions.end()) return others;
  for (const Finding& grant : it->second) {
    if (grant.id != row.id) others.push_back(grant);
  }
  return others;
}

}  // namespace zorvan::auditcore
