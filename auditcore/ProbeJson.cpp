// The JSON coding of a probe record (see Probe.h).
#include <nlohmann/json.hpp>

#include "auditcore/JsonFields.h"
#include "auditcore/Probe.h"

namespace zorvan::auditcore {

base::Result<Probe, DecodeError> Probe::decode(const nlohmann::json& value,
                                               const std::string& path) {
  using Decoded = base::Result<Probe, DecodeError>;
  Probe probe;
  JsonFields fields(value, path);
  fields.required("source", probe.source);
  fields.required("status", probe.status);
  fields.required("exit", probe.exit);
  fields.required("ms", probe.ms);
  fields.required("bytes", probe.bytes);
  fields.required("read", probe.read);
  fields.required("errors", probe.errors);
  const nlohmann::json* rows = fields.requiredArray("rows");
  fields.optional("counters", probe.counters);
  if (!fields.ok()) return Decoded::failure(*fields.error());

  probe.rows.reserve(rows->size());
  for (std::size_t i = 0; i < rows->size(); ++i) {
    auto row = Finding::decode((*rows)[i], fields.pathOf("rows") + "[" + std::to_string(i) + "]");
    if (!row) return Decoded::failure(row.error());
    probe.rows.push_back(std::move(*row));
  }
  return probe;
}

nlohmann::ordered_json Probe::toJson() const {
  const Probe& probe = *this;
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["source"] = probe.source;
  out["status"] = probe.status;
  out["exit"] = probe.exit;
  out["ms"] = probe.ms;
  out["bytes"] = probe.bytes;
  out["read"] = probe.read;
  out["errors"] = probe.errors;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Finding& row : probe.rows) list.push_back(row.toJson());
  out["rows"] = std::move(list);
  if (probe.counters) {
    nlohmann::ordered_json named = nlohmann::ordered_json::object();
    for (const auto& [name, value] : *probe.counters) named[name] = value;
    out["counters"] = std::move(named);
  }
  return out;
}

}  // namespace zorvan::auditcore
