// The rule files compiled into the program ("rules/vendors.json", "rules/policies.json",
// "rules/signed-apps.json"), as bytes and as tables.
#pragma once

#include <optional>
#include <string_view>

#include "worker/coreworker/audit/model/rules.h"

namespace zorvan::worker {

// The bytes of one file; nothing when the name is not one of them.
std::optional<std::string_view> builtInRuleFile(std::string_view path);

// The three files as tables, written when the program was built, so that starting the worker
// parses no JSON: equal to loadRules over the three files above.
Rules builtInRuleTables();

}  // namespace zorvan::worker
