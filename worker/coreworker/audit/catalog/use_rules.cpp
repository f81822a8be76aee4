#include "worker/coreworker/audit/catalog/use_rules.h"

#include <utility>

#include "worker/coreworker/audit/catalog/parse_rules.h"

namespace zorvan::worker {

std::optional<std::string> useRules(Rules& rules, std::string_view payload) {
  auto document = parseRules(payload);
  if (!document) return std::nullopt;

  // Paths stay with the program: a catalog cannot point the probes at other files, only keep the
  // built-in ones for a vendor it still names exactly.
  std::vector<VendorRule> next;
  next.reserve(document->vendors.size());
  for (VendorRule& incoming : document->vendors) {
    VendorRule rule = std::move(incoming);
    rule.paths.clear();
    for (const VendorRule& current : rules.vendors) {
      if (current.name == rule.name) {
        rule.paths = current.paths;
        break;
      }
    }
    next.push_back(std::move(rule));
  }
  rules.vendors = std::move(next);
  rules.policy = std::move(document->policies);
  return document->version;
}

}  // namespace zorvan::worker
