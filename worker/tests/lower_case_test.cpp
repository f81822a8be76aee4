#include "worker/coreworker/audit/model/lower_case.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace zorvan::worker {
namespace {

TEST(LowerCase, MapsEveryCodePointAsIcuDoes) {
  int differences = 0;
  for (char32_t c = 0; c <= 0x10FFFF && differences < 10; ++c) {
    const auto expected = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    if (simpleLowerCase(c) != expected) {
      ADD_FAILURE() << std::hex << "U+" << static_cast<std::uint32_t>(c) << ": table gives U+"
                    << static_cast<std::uint32_t>(simpleLowerCase(c)) << ", ICU U+"
                    << static_cast<std::uint32_t>(expected);
      ++differences;
    }
  }
  EXPECT_EQ(simpleLowerCase(0x110000), char32_t{0x110000});
}

}  // namespace
}  // namespace zorvan::worker
