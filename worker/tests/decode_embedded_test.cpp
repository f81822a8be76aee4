#include "worker/coreworker/audit/management/decode_embedded.h"

#include <gtest/gtest.h>

#include "worker/coreworker/audit/model/decode.h"
#include "worker/tests/fixture_reader.h"

namespace zorvan::worker {
namespace {

TEST(DecodeEmbedded, ReadsAnyPropertyListFormThenJson) {
  struct Case {
    std::string name;
    std::string text;
    std::string organization;  // "" when nothing comes back
  };
  const std::vector<Case> cases = {
      {"xml", fixture("enrollment/cached-enrollment.xml"), "Acme Corporation"},
      {"old text form", "{\n    OrganizationName = \"Acme \\\"Labs\\\"\";\n}", "Acme \"Labs\""},
      {"json", "  {\"OrganizationName\": \"Json Org\"}", "Json Org"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dict = decodeEmbedded(c.text);
    ASSERT_TRUE(dict.has_value());
    EXPECT_EQ(str(*dict, {"OrganizationName"}), c.organization);
  }
}

TEST(DecodeEmbedded, GivesNothingForTextsThatHoldNoDictionary) {
  const std::vector<std::string> texts = {
      "",
      "plain words",
      "( a, b )",
      "[1, 2]",
      "{ unterminated = ",
      "{\"a\": }",
      std::string(40, '{'),
      "<plist version=\"1.0\"><string>x</string></plist>",
  };
  for (const auto& text : texts) EXPECT_FALSE(decodeEmbedded(text).has_value()) << text;
}

TEST(DecodeEmbedded, RefusesTextsOverSixteenMebibytesUnread) {
  std::string big = "{ a = \"";
  big.append(16 * 1024 * 1024, 'x');
  big += "\"; }";
  EXPECT_FALSE(decodeEmbedded(big).has_value());
}

}  // namespace
}  // namespace zorvan::worker
