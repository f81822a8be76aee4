#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Sha256.h"

namespace zorvan::base {
namespace {

TEST(Sha256, HexEncodesLowerCaseHighHalfFirst) {
  const std::vector<std::uint8_t> bytes = {0x00, 0x0F, 0xFF};
  EXPECT_EQ(hexEncode(bytes), "000fff");
  EXPECT_EQ(hexEncode(std::string_view{}), "");
  EXPECT_EQ(hexEncode(std::string_view("\x80\x01", 2)), "8001");
}

TEST(Sha256, DigestsTheBytesAsGiven) {
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // No normalisation: "é" as one code point and as "e" plus a combining accent differ.
  EXPECT_NE(sha256Hex("\xC3\xA9"), sha256Hex("e\xCC\x81"));
  EXPECT_EQ(sha256Hex(std::string("a\0b", 3)).size(), 64u);
  EXPECT_NE(sha256Hex(std::string("a\0b", 3)), sha256Hex("a"));
}

TEST(Sha256, JoinedPartsDigestLikeTheJoinedText) {
  Sha256 hasher;
  for (int round = 0; round < 3; ++round) {  // the context is reused
    EXPECT_EQ(hasher.hex({"ab", "", "c"}), sha256Hex("abc"));
    EXPECT_EQ(hasher.digest({}), sha256(""));
  }
}

}  // namespace
}  // namespace zorvan::base
