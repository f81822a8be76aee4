// The worker's answer as the scan service checks it: the worker is a separate program that a
// broken or replaced installation can swap, so any bytes up to the output cap must fail cleanly.
// Each input is checked twice: as the answer to a one-source scan with a catalog sent (the
// rejection check first), and as the answer to a scan of every source without one. What passes
// must hold what the check promises.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "auditcore/ScanAnswer.h"

namespace {

void checkPassed(const zorvan::auditcore::ScanAnswer& answer) {
  if (answer.probes.size() != answer.duplicates.size()) __builtin_trap();
  for (const zorvan::auditcore::Probe& probe : answer.probes) {
    if (!zorvan::auditcore::Probe::isValid(probe)) __builtin_trap();
    std::set<std::string_view> ids;
    for (std::size_t i = 0; i < probe.rows.size(); ++i) {
      if (!ids.insert(probe.rows[i].id).second) __builtin_trap();
      if (i > 0 && probe.rows[i - 1].risk < probe.rows[i].risk) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> profiles = {"profiles"};
  const std::vector<std::string> every;
  for (const bool catalogSent : {true, false}) {
    const auto decoded =
        zorvan::auditcore::decodeScanAnswer(bytes, 1, catalogSent ? profiles : every, catalogSent);
    if (decoded) checkPassed(*decoded);
  }
  return 0;
}
