#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "auditcore/BaselineEntry.h"

namespace zorvan::auditcore {
namespace {

const std::string kKey(64, 'a');

Baseline sample() {
  Baseline baseline;
  baseline[std::string(64, 'b')] = {"privacy", "permission", "allow", std::string(64, 'c'),
                                    1,         false,        "Camera"};
  baseline[kKey] = {"agents", "checkin", "observed", "", 0, true, std::nullopt};
  return baseline;
}

TEST(BaselineEntry, EncodesCompactlyInKeyAndFieldOrder) {
  Baseline one;
  one[kKey] = {"privacy", "permission", "allow", "r", 1, false, "Camera"};
  EXPECT_EQ(encodeBaseline(one),
            "{\"" + kKey +
                "\":{\"category\":\"privacy\",\"kind\":\"permission\",\"state\":\"allow\","
                "\"revision\":\"r\",\"risk\":1,\"activity\":false,\"service\":\"Camera\"}}");
  EXPECT_EQ(encodeBaseline({}), "{}");
}

TEST(BaselineEntry, RoundTripsAndMatchesTheJsonLibrarysReading) {
  const std::string text = encodeBaseline(sample());
  EXPECT_TRUE(nlohmann::json::accept(text)) << text;
  const auto decoded = decodeBaseline(text);
  ASSERT_TRUE(decoded.ok()) << decoded.error().path;
  EXPECT_EQ(*decoded, sample());

  // Texts that need escaping, and bytes that are not UTF-8, still give valid JSON.
  Baseline odd;
  odd["k\"\\\n"] = {"a\tb", "\xff", "st\xc3\xa9", "", -3, false, std::string("\x01")};
  const std::string oddText = encodeBaseline(odd);
  ASSERT_TRUE(nlohmann::json::accept(oddText)) << oddText;
  const auto oddDecoded = decodeBaseline(oddText);
  ASSERT_TRUE(oddDecoded.ok());
  const BaselineEntry& entry = oddDecoded->at("k\"\\\n");
  EXPECT_EQ(entry.category, "a\tb");
  EXPECT_EQ(entry.kind, "\xef\xbf\xbd");  // replaced by U+FFFD
  EXPECT_EQ(entry.state, "st\xc3\xa9");
  EXPECT_EQ(entry.risk, -3);
  EXPECT_EQ(entry.service, "\x01");
}

TEST(BaselineEntry, TheWrittenFormAndAnyOtherSpellingOfItDecodeAlike) {
  Baseline baseline = sample();
  baseline[std::string(64, 'd')] = {"disk", "status", "yes", "", -12, false, std::nullopt};
  const std::string text = encodeBaseline(baseline);
  // The same document with white space, an escape and a different key order.
  nlohmann::json spelled = nlohmann::json::parse(text);
  spelled[kKey]["unknown"] = {1, 2};
  std::string other = spelled.dump(1);
  other.replace(other.find("observed"), 1, "\\u006f");
  for (const std::string& body : {text, other}) {
    SCOPED_TRACE(body.substr(0, 80));
    const auto decoded = decodeBaseline(body);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, baseline);
  }
}

TEST(BaselineEntry, DecodingTable) {
  struct Case {
    std::string body;
    std::optional<int> error;  // absent: decodes
    std::string path = {};
  };
  const std::string fields =
      R"("category":"profiles","kind":"profile","state":"installed","revision":"r",)";
  const auto entry = [&](const std::string& rest) { return R"({"k":{)" + fields + rest + "}}"; };
  const std::vector<Case> cases = {
      {entry(R"("risk":1,"activity":false)"), std::nullopt},
      {entry(R"("risk":1.0,"activity":false,"service":null,"extra":[{"x":[1]}])"), std::nullopt},
      {entry(R"("risk":1,"activity":false,"service":"Camera","service":7)"),
       DecodeError::kTypeMismatch, "k.service"},
      {entry(R"("risk":1.5,"activity":false)"), DecodeError::kTypeMismatch, "k.risk"},
      {entry(R"("risk":9223372036854775808,"activity":false)"), DecodeError::kTypeMismatch,
       "k.risk"},
      {entry(R"("risk":null,"activity":false)"), DecodeError::kTypeMismatch, "k.risk"},
      {entry(R"("risk":1,"activity":0)"), DecodeError::kTypeMismatch, "k.activity"},
      {entry(R"("risk":1,"activity":false,"category":{"nested":true})"), DecodeError::kTypeMismatch,
       "k.category"},
      {entry(R"("risk":1)"), DecodeError::kKeyNotFound, "k.activity"},
      {R"({"k":{"risk":1}})", DecodeError::kKeyNotFound, "k.category"},
      {R"({"k":[]})", DecodeError::kTypeMismatch, "k"},
      {R"({"k":"text"})", DecodeError::kTypeMismatch, "k"},
      {R"([])", DecodeError::kTypeMismatch, ""},
      {R"("text")", DecodeError::kTypeMismatch, ""},
      {R"({})", std::nullopt},
      // Not JSON wins over a shape error found before the text broke off.
      {R"({"k":[],)", DecodeError::kSyntax, ""},
      {"", DecodeError::kSyntax, ""},
      {R"({} {})", DecodeError::kSyntax, ""},
      {"{\"k\":\"\xff\"}", DecodeError::kSyntax, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto decoded = decodeBaseline(c.body);
    ASSERT_EQ(decoded.ok(), !c.error.has_value());
    if (!c.error) continue;
    EXPECT_EQ(decoded.error().code, *c.error);
    EXPECT_EQ(decoded.error().path, c.path);
  }
}

TEST(BaselineEntry, DeepNestingIsSkippedWithoutRecursion) {
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const std::string body = R"({"k":{"category":"profiles","kind":"profile","state":"installed",)"
                           R"("revision":"r","risk":1,"activity":false,"x":)" +
                           deep + "}}";
  const auto decoded = decodeBaseline(body);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->at("k").state, "installed");
}

}  // namespace
}  // namespace zorvan::auditcore
