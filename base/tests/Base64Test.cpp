#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Base64.h"

namespace zorvan::base {
namespace {

TEST(Base64, RoundTripsEveryTailLength) {
  std::string bytes;
  for (int i = 0; i < 260; ++i) {
    const std::string encoded = encodeBase64(bytes);
    EXPECT_EQ(encoded.size() % 4, 0u);
    EXPECT_EQ(decodeBase64(encoded), bytes) << i;
    bytes += static_cast<char>(i * 37);
  }
  EXPECT_EQ(encodeBase64("foob"), "Zm9vYg==");
  EXPECT_EQ(encodeBase64("fooba"), "Zm9vYmE=");
}

TEST(Base64, RejectsAnythingButPaddedStandardText) {
  const std::vector<std::string> bad = {
      "Zm9vYg",      // no padding
      "Zm9vYg=",     // short padding
      "Zm9v\nYg==",  // line break
      "Zm9v Yg==",   // blank
      "Zm9vYg-_",    // URL alphabet
      "Zg==Zm9v",    // padding inside
      "Z===",        // three pads
      "=Zm9",        // pad first
  };
  for (const auto& text : bad) EXPECT_FALSE(decodeBase64(text).has_value()) << text;
  EXPECT_EQ(decodeBase64(""), "");
}

}  // namespace
}  // namespace zorvan::base
