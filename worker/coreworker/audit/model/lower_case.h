// Unicode simple lower-case mapping (one code point to one code point, no context), as ICU's
// u_tolower gives it, without ICU at run time: the mapping is compiled in as a table of runs that
// a build-time program (worker/tools/make_lower_case_table.cpp) takes from the ICU the worker is
// built against. The worker tests hold the table against ICU for every code point.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorvan::worker {

// Code points first, first + stride, ... (count of them) lower-case to themselves plus delta.
struct LowerCaseRun {
  char32_t first;
  std::uint16_t count;
  std::uint8_t stride;
  std::int32_t delta;
};

// The generated table, runs in ascending order of `first`, none overlapping.
extern const LowerCaseRun kLowerCaseRuns[];
extern const std::size_t kLowerCaseRunCount;

// The simple lower-case form of `c`; `c` itself when it has none or is not a code point.
char32_t simpleLowerCase(char32_t c);

}  // namespace zorvan::worker
