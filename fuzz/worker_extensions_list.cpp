// The extension listing of systemextensionsctl: any text must be read without a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "worker/coreworker/audit/system/extensions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::worker;
  static const Rules rules = *builtInRules();
  Probe probe;
  probe.source = "extensions";
  parseExtensions(probe, rules, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
