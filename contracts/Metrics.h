// The integer metrics an event carries: key to value, in key order, looked up by any string
// type without a copy.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace zorvan::contracts {

using Metrics = std::map<std::string, std::int64_t, std::less<>>;

}  // namespace zorvan::contracts
