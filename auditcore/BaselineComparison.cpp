#include "auditcore/BaselineComparison.h"

#include <algorithm>
#include <map>

#include "base/Sha256.h"
#include "protocol/Vocabulary.h"

namespace zorvan::auditcore {

namespace {

bool isActivitySource(const Probe& probe) { return probe.source == protocol::kActivitySource; }
bool isAgentLogs(const Probe& probe) { return probe.source == "agentLogs"; }

BaselineEntry entryOf(const Finding& row, std::string_view installation, base::Sha256& digest) {
  BaselineEntry entry;
  entry.category = row.category;
  entry.kind = row.kind;
  entry.state = row.state;
  entry.risk = row.risk;
  entry.activity = row.isActivity();
  if (!entry.activity) {
    entry.revision = digest.hex({installation, row.revision, row.name, row.info, row.vendor});
  }
  entry.service = row.service();
  return entry;
}

// The record's entries, and the observation times of its activity rows that lie in the window.
struct Current {
  Baseline baseline;
  std::map<std::string, double> observedAt;
};

Current currentOf(const Probe& probe, std::string_view installation, double now) {
  base::Sha256 digest;
  Current current;
  for (const Finding& row : probe.rows) {
    std::string key = digest.hex({installation, row.id});
    BaselineEntry entry = entryOf(row, installation, digest);
    if (entry.activity && row.observed) {
      const auto seen = static_cast<double>(*row.observed);
      if (seen >= now - kEventRetentionSeconds && seen <= now + kFutureSlackSeconds) {
        current.observedAt[key] = std::min(seen, now);
      }
    }
    current.baseline.insert_or_assign(std::move(key), std::move(entry));
  }
  return current;
}

bool onlyGainedAService(const BaselineEntry& before, const BaselineEntry& after) {
  return !before.service && before.category == after.category && before.kind == after.kind &&
         before.state == after.state && before.revision == after.revision &&
         before.risk == after.risk && before.activity == after.activity;
}

// The event for one key, or none; `before` or `after` is null where the entry is missing.
std::optional<Change> changeOf(const Probe& probe, bool firstAgents, const Current& current,
                               const std::string& key, const BaselineEntry* before,
                               const BaselineEntry* after, double now) {
  if (before != nullptr && after != nullptr && *before == *after) return std::nullopt;
  const BaselineEntry& entry = after != nullptr ? *after : *before;
  if (firstAgents) {
    if (!entry.activity || after == nullptr) return std::nullopt;
  } else if (entry.activity && after == nullptr) {
    return std::nullopt;
  }
  const auto seen = current.observedAt.find(key);
  if (isAgentLogs(probe) && (!entry.activity || seen == current.observedAt.end())) {
    return std::nullopt;
  }
  if (before != nullptr && after != nullptr && onlyGainedAService(*before, *after)) {
    return std::nullopt;
  }
  Change change;
  change.time = seen != current.observedAt.end() ? seen->second : now;
  change.source = probe.source;
  change.category = entry.category;
  change.kind = entry.kind;
  change.action = entry.activity      ? "observed"
                  : before == nullptr ? "added"
                  : after == nullptr  ? "removed"
                                      : "modified";
  change.before = before != nullptr ? before->state : std::string();
  change.after = after != nullptr ? after->state : std::string();
  change.risk = entry.risk;
  change.service = entry.service;
  change.reference = key;
  return change;
}

}  // namespace

bool countsForHistory(const Probe& probe) {
  return probe.status == "ok" ||
         (isAgentLogs(probe) && (probe.status == "partial" || probe.status == "limit"));
}

bool tiedToRuleVersion(const Probe& probe) {
  return probe.status == "ok" && !isActivitySource(probe) && !isAgentLogs(probe) &&
         probe.source != "enrollment" && !probe.source.starts_with("fv.");
}

BaselineComparison compareBaseline(const Probe& probe, StoredBaseline stored,
                                   std::string_view installation, const std::string& ruleVersion,
                                   double now) {
  BaselineComparison result;
  if (tiedToRuleVersion(probe)) {
    if (stored.ruleVersion.value_or(std::string(kDefaultRuleVersion)) != ruleVersion &&
        stored.baseline) {
      result.rebaselined = true;
      stored.baseline.reset();
    }
    if (stored.ruleVersion != ruleVersion) result.ruleVersionToStore = ruleVersion;
  }

  Current current = currentOf(probe, installation, now);
  const bool firstAgents = probe.source == "agents" && !stored.baseline;
  const Baseline empty;
  const Baseline* old = nullptr;
  if (stored.baseline) {
    old = &*stored.baseline;
  } else if (!stored.unreadable &&
             (isActivitySource(probe) || isAgentLogs(probe) || probe.source == "agents")) {
    // What an unreadable baseline held is unknown, and against an empty one every row would
    // read as new; so such a record reports nothing and only takes its place.
    old = &empty;
  }

  if (old != nullptr) {
    const auto add = [&](const std::string& key, const BaselineEntry* before,
                         const BaselineEntry* after) {
      if (auto change = changeOf(probe, firstAgents, current, key, before, after, now)) {
        result.changes.push_back(std::move(*change));
      }
    };
    // Both maps are sorted by key, so walking them together visits the union in key order.
    auto a = old->begin();
    auto b = current.baseline.begin();
    while (a != old->end() || b != current.baseline.end()) {
      if (b == current.baseline.end() || (a != old->end() && a->first < b->first)) {
        add(a->first, &a->second, nullptr);
        ++a;
      } else if (a == old->end() || b->first < a->first) {
        add(b->first, nullptr, &b->second);
        ++b;
      } else {
        add(a->first, &a->second, &b->second);
        ++a;
        ++b;
      }
    }
  }

  if (probe.status == "ok" && !isActivitySource(probe) &&
      !(stored.baseline && *stored.baseline == current.baseline)) {
    result.baselineToStore = std::move(current.baseline);
  }
  result.dropStoredBaseline = stored.unreadable && !result.baselineToStore;
  return result;
}

}  // namespace zorvan::auditcore
