// The classification rules the probes use: management vendors, the classification policy and the
// table of signed applications. Built-in copies are compiled in; a verified catalog from the
// request replaces the vendors and the policy for one run.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "worker/coreworker/audit/model/probe.h"

namespace zorvan::worker {

struct VendorRule {
  std::string name;
  std::vector<std::string> ids;     // lower-case identifier prefixes
  std::vector<std::string> agents;  // lower-case process names
  std::vector<std::string> paths;   // absolute paths of agent files
  std::vector<std::string> teams;   // 10-character signing team identifiers
  bool operator==(const VendorRule&) const = default;
};

struct ClassificationRules {
  std::map<std::string, int> permissions;        // privacy service -> weight 1..3
  std::map<std::string, std::string> payloads;   // payload type -> class word
  std::vector<std::string> browsers;             // identifier prefixes
  std::vector<std::string> ai;                   // identifier prefixes
  std::vector<std::string> gateways;             // identifier prefixes
  std::vector<std::string> gatewayCertificates;  // lower-case name fragments
  bool operator==(const ClassificationRules&) const = default;
};

using SignedApps = std::map<std::string, std::vector<std::string>>;

struct Rules {
  std::vector<VendorRule> vendors;  // order decides ties
  ClassificationRules policy;
  SignedApps signedApps;

  // The vendor of a signing team (exact) or else of an identifier (by prefix); "" when none.
  std::string vendor(std::string_view identifier, std::string_view team) const;
  // Names the apps known for a 10-character team on the last row of the record.
  void annotateTeam(Probe& probe, std::string_view team) const;
};

// Reads the three tables from JSON texts (keys in any letter case, unknown keys ignored, no
// pattern checks; absent or null lists are empty). Empty optional when any is unreadable or of
// the wrong shape, which includes a vendor without a text name, a non-integer weight and a key
// given twice in different letter case.
std::optional<Rules> loadRules(std::string_view vendorsJson, std::string_view policiesJson,
                               std::string_view signedAppsJson);

// The rule files compiled into the program, read by loadRules (builtin_rules.h has them as tables
// that need no reading).
std::optional<Rules> builtInRules();

// True when the identifier, lower-cased (ASCII letters only), equals a prefix or starts with a
// prefix followed by "."; the prefixes are compared as stored.
bool matches(std::string_view identifier, const std::vector<std::string>& prefixes);

}  // namespace zorvan::worker
