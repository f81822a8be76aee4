// One row of a probe record, as the application decodes, checks and shows it. Its JSON coding is
// in FindingJson.h.
//
// JSON coding (FindingJson.cpp): the keys equal the field names. Decoding requires id, category,
// kind, name, state, info, vendor, revision and risk (present, not null, of their type); the
// optional fields may be missing or null and are then absent; unknown keys are ignored. Encoding
// writes the keys in declaration order and leaves out absent optional fields (present empty ones
// are written).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auditcore/DecodeError.h"
#include "base/Result.h"

namespace zorvan::auditcore {

// The explanation pages a finding may link to; both unset unless the product configures them.
struct FindingPages {
  std::optional<std::string> aiPage;
  std::optional<std::string> gatewayPage;
};

struct Finding {
  std::string id;  // 32 hexadecimal characters
  std::string category;
  std::string kind;
  std::string name;
  std::string state;
  std::string info;  // privacy rows carry their service name here
  std::string vendor;
  std::string revision;
  std::int64_t risk = 0;  // 0 to 3
  std::optional<std::string> organization;
  std::optional<std::string> serverHost;
  std::optional<std::string> subject;  // identifies a privacy grant's subject across probes
  std::optional<std::string> origin;
  std::optional<std::int64_t> observed;  // Unix seconds of a logged event
  std::optional<std::vector<std::string>> teamApps;

  bool operator==(const Finding&) const = default;

  // The info text when this is a privacy row naming a known privacy service.
  std::optional<std::string> service() const;
  // Rows of logged management work: scripts, check-ins, policies, syncs and deliveries.
  bool isActivity() const;
  // Grants set by management rather than by the user.
  bool isManaged() const;
  bool isWarning() const { return risk > 1; }
  // The explanation page of AI and gateway rows, when one is configured.
  std::optional<std::string> link(const FindingPages& pages = {}) const;

  // Category, kind and state are words of their vocabularies, risk lies in 0 to 3 and the id is
  // exactly 32 hexadecimal characters (either case); checked in that order.
  static bool isValid(const Finding& row);

  static base::Result<Finding, DecodeError> decode(const nlohmann::json& value,
                                                   const std::string& path = {});
  nlohmann::ordered_json toJson() const;
};

}  // namespace zorvan::auditcore
