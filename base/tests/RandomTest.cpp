#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "base/Random.h"

namespace zorvan::base {
namespace {

TEST(Random, UuidIsCanonicalUpperCaseVersionFour) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const auto uuid = randomUuid();
    ASSERT_TRUE(uuid.ok());
    const std::string& text = *uuid;
    ASSERT_EQ(text.size(), 36u);
    for (std::size_t at = 0; at < text.size(); ++at) {
      const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
      const char c = text[at];
      if (dash) {
        EXPECT_EQ(c, '-') << text;
      } else {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << text;
      }
    }
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Random, FillsEveryByteOfLargeRequests) {
  // More than one getrandom call may be needed; an all-zero tail would show a short fill.
  std::array<std::uint8_t, 65536> bytes{};
  ASSERT_FALSE(randomBytes(bytes));
  std::size_t zeros = 0;
  for (std::size_t i = bytes.size() - 1024; i < bytes.size(); ++i) zeros += bytes[i] == 0 ? 1 : 0;
  EXPECT_LT(zeros, 32u);
}

}  // namespace
}  // namespace zorvan::base
