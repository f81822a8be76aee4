// A complete text rendering of a decoded value, for noticing changes and for matching words
// inside lists. Unlike textForm (which leaves containers empty) it prints everything: arrays as
// "[a b]", dictionaries as "map[k:v k2:v2]" in key order, data as its bytes in decimal, dates as
// seconds. The same value always gives the same text.
#pragma once

#include <string>

#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

// Containers nested deeper than this print as "…" so that hostile documents stay cheap.
inline constexpr int kMaxRenderDepth = 64;

std::string renderValue(const Value& value);

}  // namespace zorvan::worker
