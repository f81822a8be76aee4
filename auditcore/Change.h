// One event of the change history: a row added, removed or modified between scans, or an
// observed management activity. The history store decides the values; Change checks nothing.
//
// JSON coding (ChangeJson.cpp, used by the report documents): keys id, time, source, category,
// kind, action, before, after, risk, service in that order; service only when present;
// `reference` is never written and never read, so a decoded Change has none. Decoding requires
// every key but service (missing or null service is absent); unknown keys are ignored.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "auditcore/DecodeError.h"
#include "base/Result.h"

namespace zorvan::auditcore {

struct Change {
  std::int64_t id = 0;  // the event's row identifier in the history database
  double time = 0;      // seconds since 1970-01-01 00:00 UTC
  std::string source;
  std::string category;
  std::string kind;
  std::string action;  // "added", "removed", "modified" or "observed"
  std::string before;
  std::string after;
  std::int64_t risk = 0;
  std::optional<std::string> service;
  std::optional<std::string> reference;  // the row's entry key, 64 hex digits

  bool operator==(const Change&) const = default;

  static base::Result<Change, DecodeError> decode(const nlohmann::json& value,
                                                  const std::string& path = {});
  nlohmann::ordered_json toJson() const;
};

}  // namespace zorvan::auditcore
