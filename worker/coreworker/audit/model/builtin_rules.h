// The rule files compiled into the program ("rules/vendors.json", "rules/policies.json",
// "rules/signed-apps.json"); nothing when the name is not one of them.
#pragma once

#include <optional>
#include <string_view>

namespace zorvan::worker {

std::optional<std::string_view> builtInRuleFile(std::string_view path);

}  // namespace zorvan::worker
