// The enrollment status text from the profiles tool, and the server and organisation values it
// carries: any bytes must give rows or a "format" record, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "worker/coreworker/audit/management/identity.h"
#include "worker/coreworker/audit/management/management_host.h"
#include "worker/coreworker/audit/profiles/enrollment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::worker;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Probe probe;
  probe.source = "enrollment";
  enrollment(probe, text);
  (void)managementHost(text);
  (void)organizationName(text);
  return 0;
}
