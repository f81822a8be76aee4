#include "worker/coreworker/audit/model/probe_json.h"

namespace zorvan::worker {

nlohmann::ordered_json toJson(const Finding& row) {
  nlohmann::ordered_json j;
  j["id"] = row.id;
  j["category"] = row.category;
  j["kind"] = row.kind;
  j["name"] = row.name;
  j["state"] = row.state;
  j["info"] = row.info;
  j["vendor"] = row.vendor;
  j["risk"] = row.risk;
  j["revision"] = row.revision;
  if (!row.serverHost.empty()) j["serverHost"] = row.serverHost;
  if (!row.organization.empty()) j["organization"] = row.organization;
  if (!row.subject.empty()) j["subject"] = row.subject;
  if (!row.origin.empty()) j["origin"] = row.origin;
  if (row.observed != 0) j["observed"] = row.observed;
  if (!row.teamApps.empty()) j["teamApps"] = row.teamApps;
  return j;
}

nlohmann::ordered_json toJson(const Probe& probe) {
  nlohmann::ordered_json j;
  j["source"] = probe.source;
  j["status"] = std::string(protocol::toText(probe.status));
  j["exit"] = probe.exit;
  j["ms"] = probe.ms;
  j["bytes"] = probe.bytes;
  j["read"] = probe.read;
  j["errors"] = probe.errors;
  auto rows = nlohmann::ordered_json::array();
  for (const Finding& row : probe.rows) rows.push_back(toJson(row));
  j["rows"] = std::move(rows);
  if (!probe.counters.empty()) {
    auto counters = nlohmann::ordered_json::object();
    for (const auto& [name, value] : probe.counters) counters[name] = value;  // map: byte order
    j["counters"] = std::move(counters);
  }
  return j;
}

}  // namespace zorvan::worker
