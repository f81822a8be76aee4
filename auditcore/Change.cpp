#include "Change.h"

#include "JsonFields.h"

namespace zorvan::auditcore {

base::Result<Change, DecodeError> Change::decode(const nlohmann::json& value,
                                                 const std::string& path) {
  Change change;
  JsonFields fields(value, path);
  fields.required("id", change.id);
  fields.required("time", change.time);
  fields.required("source", change.source);
  fields.required("category", change.category);
  fields.required("kind", change.kind);
  fields.required("action", change.action);
  fields.required("before", change.before);
  fields.required("after", change.after);
  fields.required("risk", change.risk);
  fields.optional("service", change.service);
  if (!fields.ok()) return base::Result<Change, DecodeError>::failure(*fields.error());
  return change;
}

nlohmann::ordered_json Change::toJson() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = id;
  out["time"] = time;
  out["source"] = source;
  out["category"] = category;
  out["kind"] = kind;
  out["action"] = action;
  out["before"] = before;
  out["after"] = after;
  out["risk"] = risk;
  if (service) out["service"] = *service;
  return out;
}

}  // namespace zorvan::auditcore
