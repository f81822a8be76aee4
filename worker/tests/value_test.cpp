#include "worker/coreworker/audit/model/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvan::worker {
namespace {

TEST(Value, TextFormPrintsNumbersLikeAGenericPrinter) {
  struct Case {
    Value value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {Value(1.0), "1"},
      {Value(0.5), "0.5"},
      {Value(-2.25), "-2.25"},
      {Value(100.0), "100"},
      {Value(123456.0), "123456"},
      {Value(1e6), "1e+06"},
      {Value(1234567.0), "1.234567e+06"},
      {Value(1e21), "1e+21"},
      {Value(1e100), "1e+100"},
      {Value(0.0001), "0.0001"},
      {Value(0.00001), "1e-05"},
      {Value(0.1 + 0.2), "0.30000000000000004"},
      {Value(0.0), "0"},
      {Value(-0.0), "-0"},
      {Value(std::numeric_limits<double>::infinity()), "+Inf"},
      {Value(-std::numeric_limits<double>::infinity()), "-Inf"},
      {Value(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {Value(std::int64_t{0}), "0"},
      {Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Value(true), "true"},
      {Value(false), "false"},
      {Value("as is "), "as is "},
      {Value(), ""},
      {Value(Data{"x"}), ""},
      {Value(Date{1.0}), ""},
      {Value(Array{Value("a")}), ""},
      {Value(Dict{{"a", Value("b")}}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(textForm(c.value), c.expected) << c.expected;
}

std::vector<std::string> keysOf(const Dict& dict) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : dict) keys.push_back(key);
  return keys;
}

TEST(Dict, FromEntriesSortsByBytesAndKeepsTheLastOfEqualKeys) {
  struct Case {
    std::vector<Dict::Entry> entries;
    std::vector<std::string> keys;
    std::vector<std::int64_t> values;
  };
  const std::vector<Case> cases = {
      {{}, {}, {}},
      {{{"a", 1}, {"b", 2}, {"c", 3}}, {"a", "b", "c"}, {1, 2, 3}},
      {{{"c", 1}, {"a", 2}, {"b", 3}}, {"a", "b", "c"}, {2, 3, 1}},
      {{{"b", 1}, {"a", 2}, {"b", 3}}, {"a", "b"}, {2, 3}},
      {{{"a", 1}, {"a", 2}, {"a", 3}}, {"a"}, {3}},
      {{{"a", 1}, {"a", 2}, {"b", 3}}, {"a", "b"}, {2, 3}},  // in order, with a repeat
      {{{"b", 1}, {"B", 2}, {"", 3}, {"\xC3\xA9", 4}, {"ba", 5}},
       {"", "B", "b", "ba", "\xC3\xA9"},
       {3, 2, 1, 5, 4}},
  };
  for (const auto& c : cases) {
    const Dict dict = Dict::fromEntries(c.entries);
    EXPECT_EQ(keysOf(dict), c.keys);
    std::vector<std::int64_t> values;
    for (const auto& [key, value] : dict) values.push_back(*value.as<std::int64_t>());
    EXPECT_EQ(values, c.values);
  }
}

TEST(Dict, LooksUpAndChangesInKeyOrder) {
  Dict dict = {{"m", 1}, {"c", 2}, {"m", 3}};  // as std::map: the first of equal keys stays
  EXPECT_EQ(keysOf(dict), (std::vector<std::string>{"c", "m"}));
  EXPECT_EQ(dict.at("m"), Value(1));
  EXPECT_TRUE(dict.contains("c"));
  EXPECT_FALSE(dict.contains("d"));
  EXPECT_EQ(dict.find("d"), dict.end());
  EXPECT_THROW((void)dict.at("d"), std::out_of_range);

  dict["a"] = 4;
  dict.insert_or_assign("z", 5);
  dict.insert_or_assign("c", 6);
  EXPECT_TRUE(dict.emplace("e", 7));
  EXPECT_FALSE(dict.emplace("e", 8));
  EXPECT_EQ(dict["x"], Value());  // a look-up by [] adds a null
  EXPECT_EQ(keysOf(dict), (std::vector<std::string>{"a", "c", "e", "m", "x", "z"}));
  EXPECT_EQ(dict.at("c"), Value(6));
  EXPECT_EQ(dict.at("e"), Value(7));
  EXPECT_EQ(dict,
            Dict::fromEntries({{"z", 5}, {"x", Value()}, {"m", 1}, {"e", 7}, {"c", 6}, {"a", 4}}));
}

}  // namespace
}  // namespace zorvan::worker
