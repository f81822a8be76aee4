// Feeds arbitrary bytes to the rule catalog reader, and whatever it accepts on to the installer:
// an accepted catalog must install and give back the version it carries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "worker/coreworker/audit/catalog/parse_rules.h"
#include "worker/coreworker/audit/catalog/use_rules.h"
#include "worker/coreworker/audit/model/rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::worker;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto document = parseRules(bytes);
  if (!document) return 0;
  if (document->vendors.empty() || document->policies.permissions.empty()) std::abort();
  Rules rules;
  rules.vendors = {{"Jamf Pro", {"com.jamf"}, {}, {"/usr/local/jamf/bin/jamf"}, {}}};
  const auto version = useRules(rules, bytes);
  if (!version || *version != document->version) std::abort();
  if (rules.vendors.size() != document->vendors.size()) std::abort();
  return 0;
}
