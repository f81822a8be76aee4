#include "worker/coreworker/audit/model/text.h"

#include <gtest/gtest.h>

#include "base/Base64.h"

namespace zorvan::worker {
namespace {

TEST(Text, DigestIsFirstHalfOfSha256InLowerHex) {
  EXPECT_EQ(digest(""), "e3b0c44298fc1c149afbf4c8996fb924");
  EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223");
}

TEST(Text, CleanDropsControlsAndDirectionOverridesCutsAndTrims) {
  struct Case {
    std::string in;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"safe\u202Etxt.exe", "safetxt.exe"},
      {"a\u2066b\u2069c\u202Ad", "abcd"},
      {"  x  ", "x"},
      {"\u00A0\u3000x\u2003", "x"},
      {"tab\there\nnew\x7F", "tabherenew"},
      {"bad\xFF byte", "bad\uFFFD byte"},
      {"\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},  // overlong: each byte replaced
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(clean(c.in), c.want) << c.in;
}

TEST(Text, CleanKeepsFirst180ScalarValuesBeforeTrimming) {
  EXPECT_EQ(clean(std::string(300, 'a')), std::string(180, 'a'));
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "\u00E9";
  EXPECT_EQ(clean(wide).size(), 360u);  // 180 two-byte letters
  // The cut happens before the trim, so trailing blanks inside the first 180 go too.
  EXPECT_EQ(clean(std::string(179, 'a') + "  b"), std::string(179, 'a'));
  // Leading blanks count towards the 180 as well, and so do blanks inside.
  EXPECT_EQ(clean("   " + std::string(200, 'a')), std::string(177, 'a'));
  EXPECT_EQ(clean(std::string(90, 'a') + " " + std::string(100, 'b')),
            std::string(90, 'a') + " " + std::string(89, 'b'));
  EXPECT_EQ(clean(std::string(180, 'a')), std::string(180, 'a'));
}

TEST(Text, ToValidUtf8ReplacesEachBrokenByteAndKeepsTheRest) {
  struct Case {
    std::string in;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"plain", "plain"},
      {"caf\u00E9 \u6F22 \U0001F600", "caf\u00E9 \u6F22 \U0001F600"},
      {"a\xFF!", "a\uFFFD!"},
      {"\xC3", "\uFFFD"},                                // cut off at the end
      {"\xE2\x82\x41", "\uFFFD\uFFFDA"},                 // cut off by the "A" that follows
      {"\xC0\x80", "\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80x", "\uFFFD\uFFFD\uFFFDx"},          // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"ok\xFE", "ok\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(toValidUtf8(c.in), c.want) << c.in;
}

TEST(Text, BaseGivesLastPathElement) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"name", "name"}, {"/a/b/c", "c"}, {"/a/b/", "b"}, {"/", "/"}, {"//", "/"}, {"a/", "a"}};
  for (const auto& [in, want] : cases) EXPECT_EQ(base(in), want) << in;
}

TEST(Text, BoolValueReadsTheTextFormOfAnyValue) {
  const std::vector<std::pair<Value, std::string>> cases = {
      {Value(std::int64_t{1}), "allow"},
      {Value("YES"), "allow"},
      {Value(true), "allow"},
      {Value(1.0), "allow"},
      {Value("Allow"), "allow"},
      {Value(std::int64_t{0}), "deny"},
      {Value(false), "deny"},
      {Value("No"), "deny"},
      {Value(std::int64_t{2}), "unknown"},
      {Value(), "unknown"},
      {Value("AllowStandardUserToSetSystemService"), "prompt"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(boolValue(in), want) << textForm(in);
}

TEST(Base64, RequiresPaddingAndTheStandardAlphabet) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"", ""},
      {"YQ==", "a"},
      {"YWI=", "ab"},
      {"YWJj", "abc"},
      {"YQ", std::nullopt},
      {"YQ=", std::nullopt},
      {"Y Q==", std::nullopt},
      {"YWJj\n", std::nullopt},
      {"-_8=", std::nullopt},
      {"=QQQ", std::nullopt},
      {"YQ==YQ==", std::nullopt},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(base::decodeBase64(in), want) << in;
}

}  // namespace
}  // namespace zorvan::worker
