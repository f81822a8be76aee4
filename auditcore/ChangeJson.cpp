// The JSON coding of a change event (see Change.h).
#include <nlohmann/json.hpp>

#include "auditcore/Change.h"
#include "auditcore/JsonFields.h"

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
  const Change& change = *this;
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = change.id;
  out["time"] = change.time;
  out["source"] = change.source;
  out["category"] = change.category;
  out["kind"] = change.kind;
  out["action"] = change.action;
  out["before"] = change.before;
  out["after"] = change.after;
  out["risk"] = change.risk;
  if (change.service) out["service"] = *change.service;
  return out;
}

}  // namespace zorvan::auditcore
