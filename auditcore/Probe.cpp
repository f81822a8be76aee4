#include "auditcore/Probe.h"

#include <utility>

#include "base/Random.h"

namespace zorvan::auditcore {

std::string_view Probe::category() const {
  if (source == "profiles" || source == "enrollment") return "profiles";
  if (source == "launch" || source == "btm" || source == "extensions") return "extensions";
  if (source == "overrides" || source == "systemTCC" || source == "userTCC") return "privacy";
  if (source == "agents" || source == "agentLogs" || source == protocol::kActivitySource) {
    return "agents";
  }
  if (source == "certificates") return "certificates";
  if (source == "preferences") return "preferences";
  return "disk";
}

std::map<std::string, std::int64_t> Probe::diagnostics() const {
  std::map<std::string, std::int64_t> metrics{
      {"exit", exit}, {"ms", ms},         {"bytes", bytes},
      {"read", read}, {"errors", errors}, {"rows", static_cast<std::int64_t>(rows.size())},
  };
  if (counters) {
    for (const auto& [name, value] : *counters) {
      if (protocol::isCounterKey(name)) metrics[name] = value;
    }
  }
  for (const Finding& row : rows) {
    if (row.category == "privacy" && protocol::isService(row.info)) {
      ++metrics["svc_" + lowercased(row.info)];
    }
    ++metrics["risk_" + std::to_string(row.risk)];
    ++metrics["state_" + lowercased(row.state)];
    ++metrics["kind_" + lowercased(row.kind)];
  }
  return metrics;
}

bool Probe::isValid(const Probe& probe) {
  if (!protocol::isRecordSource(probe.source)) return false;
  if (!protocol::isProbeStatus(probe.status)) return false;
  if (probe.rows.size() > kMaxRows) return false;
  for (const Finding& row : probe.rows) {
    if (!Finding::isValid(row)) return false;
  }
  return true;
}

base::Result<Probe, std::error_code> Probe::activity(std::string kind, std::string name,
                                                     TimePoint at) {
  auto uuid = base::randomUuid();
  if (!uuid) return base::failure(uuid.error());
  Probe probe;
  probe.source = std::string(protocol::kActivitySource);
  probe.status = "ok";
  probe.read = 1;
  Finding row;
  std::erase(*uuid, '-');
  row.id = std::move(*uuid);
  row.category = "agents";
  row.kind = std::move(kind);
  row.name = std::move(name);
  row.state = "observed";
  row.info = shortDateTimeText(at);
  probe.rows.push_back(std::move(row));
  return probe;
}

}  // namespace zorvan::auditcore
