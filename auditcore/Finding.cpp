#include "Finding.h"

#include "JsonFields.h"
#include "Text.h"
#include "protocol/Vocabulary.h"

namespace zorvan::auditcore {

std::optional<std::string> Finding::service() const {
  if (category == "privacy" && protocol::isService(info)) return info;
  return std::nullopt;
}

bool Finding::isActivity() const {
  return kind == "script" || kind == "scriptEvent" || kind == "checkin" || kind == "policy" ||
         kind == "sync" || kind == "delivery";
}

bool Finding::isManaged() const { return kind == "permission" || kind == "managed"; }

std::optional<std::string> Finding::link(const FindingPages& pages) const {
  if (kind == "ai" || kind == "aiEndpoint") return pages.aiPage;
  if (kind == "network" || kind == "gatewayCA" || kind == "gateway") return pages.gatewayPage;
  return std::nullopt;
}

bool Finding::isValid(const Finding& row) {
  return protocol::isCategory(row.category) && protocol::isKind(row.kind) &&
         protocol::isState(row.state) && row.risk >= 0 && row.risk <= 3 && row.id.size() == 32 &&
         isHexDigits(row.id);
}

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
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = id;
  out["category"] = category;
  out["kind"] = kind;
  out["name"] = name;
  out["state"] = state;
  out["info"] = info;
  out["vendor"] = vendor;
  out["revision"] = revision;
  out["risk"] = risk;
  if (organization) out["organization"] = *organization;
  if (serverHost) out["serverHost"] = *serverHost;
  if (subject) out["subject"] = *subject;
  if (origin) out["origin"] = *origin;
  if (observed) out["observed"] = *observed;
  if (teamApps) out["teamApps"] = *teamApps;
  return out;
}

}  // namespace zorvan::auditcore
