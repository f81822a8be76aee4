// Process-list lines from ps: any text must be read without a crash or a runaway parent chain.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "worker/coreworker/audit/activity/processes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::worker;
  static const Rules rules = *builtInRules();
  Probe probe;
  probe.source = "agents";
  parseProcesses(probe, rules, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
