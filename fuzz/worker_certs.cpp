// PEM text from the keychain tool: any bytes must be read without a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "worker/coreworker/audit/system/certificates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::worker;
  static const Rules rules = *builtInRules();
  Probe probe;
  probe.source = "certificates";
  classifyCertificates(probe, rules, std::string_view(reinterpret_cast<const char*>(data), size),
                       {}, AdminTrust{}, 1718452800);
  return 0;
}
