// Feeds arbitrary bytes to the Audit.txt reader: it must never crash, and every entry it keeps
// has a key whose only line feeds are the second half of a CR LF pair.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "contracts/AuditStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const auto& table : {zorvan::contracts::AuditStrings::parseData(bytes),
                            zorvan::contracts::AuditStrings::parse(bytes)}) {
    for (const auto& entry : table) {
      const std::string& key = entry.first;
      for (std::size_t i = 0; i < key.size(); ++i) {
        // A line feed inside a key is only possible as the second half of a CR LF pair.
        if (key[i] == '\n' && (i == 0 || key[i - 1] != '\r')) std::abort();
      }
    }
  }
  return 0;
}
