// The JSON coding of a probe record's row (see Finding.h).
#include <nlohmann/json.hpp>

#include "auditcore/Finding.h"
#include "auditcore/JsonFields.h"

namespace zorvan::auditcore {

base::Result<Finding, DecodeError> Finding::decode(const nlohmann::json& value,
                                                   const std::string& path) {
  Finding row;
  JsonFields fields(value, path);
  fields.required("id", row.id);
  fields.required("category", row.category);
  fields.required("kind", row.kind);
  fields.required("name", row.name);
  fields.required("state", row.state);
  fields.required("info", row.info);
  fields.required("vendor", row.vendor);
  fields.required("revision", row.revision);
  fields.required("risk", row.risk);
  fields.optional("organization", row.organization);
  fields.optional("serverHost", row.serverHost);
  fields.optional("subject", row.subject);
  fields.optional("origin", row.origin);
  fields.optional("observed", row.observed);
  fields.optional("teamApps", row.teamApps);
  if (!fields.ok()) return base::Result<Finding, DecodeError>::failure(*fields.error());
  return row;
}

nlohmann::ordered_json Finding::toJson() const {
  const Finding& row = *this;
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = row.id;
  out["category"] = row.category;
  out["kind"] = row.kind;
  out["name"] = row.name;
  out["state"] = row.state;
  out["info"] = row.info;
  out["vendor"] = row.vendor;
  out["revision"] = row.revision;
  out["risk"] = row.risk;
  if (row.organization) out["organization"] = *row.organization;
  if (row.serverHost) out["serverHost"] = *row.serverHost;
  if (row.subject) out["subject"] = *row.subject;
  if (row.origin) out["origin"] = *row.origin;
  if (row.observed) out["observed"] = *row.observed;
  if (row.teamApps) out["teamApps"] = *row.teamApps;
  return out;
}

}  // namespace zorvan::auditcore
