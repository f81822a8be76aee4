#include "worker/coreworker/audit/model/lower_case.h"

#include <algorithm>

namespace zorvan::worker {

char32_t simpleLowerCase(char32_t c) {
  const LowerCaseRun* begin = kLowerCaseRuns;
  const LowerCaseRun* end = kLowerCaseRuns + kLowerCaseRunCount;
  // The last run starting at or before c.
  const LowerCaseRun* run = std::upper_bound(
      begin, end, c, [](char32_t value, const LowerCaseRun& r) { return value < r.first; });
  if (run == begin) return c;
  --run;
  const char32_t offset = c - run->first;
  if (offset % run->stride != 0 || offset / run->stride >= run->count) return c;
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + run->delta);
}

}  // namespace zorvan::worker
