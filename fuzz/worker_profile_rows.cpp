// Turning decoded profiles, overrides and privacy-database rows into findings: whatever the tools
// print, the row builders stay within their caps and never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/profiles/overrides.h"
#include "worker/coreworker/audit/profiles/payloads.h"
#include "worker/coreworker/audit/profiles/privacy_database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::worker;
  static const Rules rules = *builtInRules();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto tree = decode(text)) {
    Probe profiles;
    parseProfileRoot(profiles, rules, *tree);
    Probe overridden;
    overrides(overridden, rules, *tree);
  }
  Probe database;
  parseTCC(database, rules, text);
  Probe columns;
  (void)accessQuery(columns, text);
  return 0;
}
