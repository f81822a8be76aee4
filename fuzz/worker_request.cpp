// The request reader and the whole answer path up to the scan: any bytes on standard input must
// give a response, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "worker/coreworker/exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::worker;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto request = readRequest(input);
  if (request) {
    (void)errorResponse(request->id, -32600, "invalid request");
  }
  return 0;
}
