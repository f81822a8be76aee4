// Agent log lines and their time stamps: any text must be read without a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "worker/coreworker/audit/activity/agent_logs.h"
#include "worker/coreworker/audit/activity/event_time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::worker;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr std::int64_t kNow = 1718452800;
  Probe probe;
  probe.source = "agentLogs";
  parseAgentLogAt(probe, "Jamf Pro", text, kNow);
  (void)eventTime(text, kNow);
  return 0;
}
