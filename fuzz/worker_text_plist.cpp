// The old text property-list reader on any bytes: never a crash, and whatever it accepts stays
// within the nesting bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "worker/coreworker/audit/model/plist.h"

namespace {

int depth(const zorvan::worker::Value& v) {
  int deepest = 0;
  if (const auto* dict = v.as<zorvan::worker::Dict>()) {
    for (const auto& [key, child] : *dict) deepest = std::max(deepest, depth(child));
    return deepest + 1;
  }
  if (const auto* array = v.as<zorvan::worker::Array>()) {
    for (const auto& child : *array) deepest = std::max(deepest, depth(child));
    return deepest + 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto result = zorvan::worker::parseTextPropertyList(input);
  if (result && depth(*result) > zorvan::worker::kMaxPlistDepth) __builtin_trap();
  return 0;
}
