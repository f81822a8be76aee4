// The rule catalog payload: a strictly validated JSON document. Every check that fails makes the
// whole catalog incompatible; nothing of a rejected catalog is ever used.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Wire.h"
#include "worker/coreworker/audit/model/rules.h"

namespace zorvan::worker {

struct RuleDocument {
  int schema = 0;
  std::string product;
  std::string version;
  std::vector<VendorRule> vendors;  // no paths: a catalog cannot name files
  ClassificationRules policies;
};

// Empty optional means "incompatible rule catalog". Accepts 1 to protocol::kMaxCatalogPayloadBytes
// bytes holding one JSON object, optionally surrounded by JSON white space, and nothing else (no
// byte-order mark, no NUL byte, no comment, no second value). Reading is strict:
// - layout keys match in any ASCII letter case; a key the layout does not define is refused at
//   every level (a vendor cannot carry "paths"), and so is a key given twice in any letter case;
// - the keys of "permissions" and "payloads" are data: they compare exactly, and "Camera" and
//   "camera" are two entries (an exact repeat is refused);
// - "schema" must be the integer token 1 (1.0 and 1e0 are refused), weights integers 1..3;
// - "schema", "product", "version", "vendors", "policies", "permissions", "payloads" and a
//   vendor's "name" are required; an absent ids/agents/teams/ai/browsers/gateways/
//   gatewayCertificates list is empty, while null or any other wrong type is refused;
// - nesting deeper than the layout is refused while reading.
std::optional<RuleDocument> parseRules(std::string_view bytes);

// At most 256 items, each matching `pattern` in whole (an RE2 pattern); false when the pattern
// does not compile.
bool validList(const std::vector<std::string>& list, std::string_view pattern);

}  // namespace zorvan::worker
