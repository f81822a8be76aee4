// One line of the event log as the diagnostics document reads it: the log folder is the user's
// own and any process of the user can write into it, so every byte sequence must be survivable.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "auditcore/DiagnosticsLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (const auto entry = zorvan::auditcore::decodeEventLine(line)) {
    (void)zorvan::auditcore::isAllowedEventCode(entry->code);
    for (const auto& [key, value] : entry->metrics) {
      (void)zorvan::auditcore::isAllowedMetricKey(key);
    }
  }
  return 0;
}
