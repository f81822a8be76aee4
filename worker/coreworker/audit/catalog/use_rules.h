// Choosing the rules of one scan: the built-in rules, or those of a verified catalog the request
// carries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "worker/coreworker/audit/model/rules.h"

namespace zorvan::worker {

// Validates a catalog payload (parseRules) and, when valid, installs it into `rules`: vendors and
// policy are replaced (vendors keep the built-in paths of a vendor of the same name), signed apps
// stay. Returns the catalog version, or nothing when the catalog is incompatible (rules
// untouched).
std::optional<std::string> useRules(Rules& rules, std::string_view payload);

}  // namespace zorvan::worker
