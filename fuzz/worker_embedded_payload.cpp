// Property lists embedded in tool output: the system report's payload settings, the cached
// enrollment record and the whole system report. Any bytes: a tree or nothing, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "worker/coreworker/audit/management/cached_enrollment.h"
#include "worker/coreworker/audit/management/decode_embedded.h"
#include "worker/coreworker/audit/profile_sources/system_profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::worker;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)decodeEmbedded(text);
  (void)systemProfileRecords(text);
  if (auto record = cachedEnrollmentRecord(text)) {
    Probe probe;
    Finding row;
    row.kind = "enrollment";
    row.state = "yes";
    applyCachedOrganization(probe, row, *record);
  }
  return 0;
}
