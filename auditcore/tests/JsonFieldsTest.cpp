#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "auditcore/JsonFields.h"

namespace zorvan::auditcore {
namespace {

using nlohmann::json;

TEST(JsonFields, SignedIntegerTable) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t value;
  };
  const std::vector<Case> cases = {
      {"0", true, 0},
      {"-1", true, -1},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"18446744073709551615", false, 0},
      {"3.0", true, 3},
      {"1e3", true, 1000},
      {"-9223372036854775808.0", true, INT64_MIN},
      {"9223372036854775808.0", false, 0},
      {"2.5", false, 0},
      {"\"2\"", false, 0},
      {"true", false, 0},
      {"null", false, 0},
  };
  for (const Case& c : cases) {
    std::int64_t value = 0;
    EXPECT_EQ(jsonToInt64(json::parse(c.text), value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(JsonFields, KeepsTheFirstFailureAndSkipsLaterReads) {
  const json object = json::parse(R"({"a": 1, "b": "x", "c": "late"})");
  JsonFields fields(object, "rows[4]");
  std::string a;
  std::int64_t b = 0;
  std::string c;
  fields.required("a", a);
  fields.required("b", b);
  fields.required("c", c);
  ASSERT_FALSE(fields.ok());
  EXPECT_EQ(fields.error()->code, DecodeError::kTypeMismatch);
  EXPECT_EQ(fields.error()->path, "rows[4].a");
  EXPECT_TRUE(c.empty());
}

TEST(JsonFields, OptionalFieldsMissingOrNullAreAbsent) {
  const json object = json::parse(R"({"present": "", "empty": [], "nothing": null})");
  JsonFields fields(object, "");
  std::optional<std::string> present = "stale";
  std::optional<std::string> missing = "stale";
  std::optional<std::vector<std::string>> empty;
  std::optional<std::int64_t> nothing = 5;
  fields.optional("present", present);
  fields.optional("missing", missing);
  fields.optional("empty", empty);
  fields.optional("nothing", nothing);
  ASSERT_TRUE(fields.ok());
  EXPECT_EQ(present, "");
  EXPECT_EQ(missing, std::nullopt);
  EXPECT_EQ(empty, std::vector<std::string>{});
  EXPECT_EQ(nothing, std::nullopt);
}

}  // namespace
}  // namespace zorvan::auditcore
