// Property lists in any form, and the document decoder in front of them (which adds JSON): any
// bytes give a value or an error, never a crash, a runaway tree or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::worker;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)parsePropertyList(input);
  (void)decode(input);
  return 0;
}
