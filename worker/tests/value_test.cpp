#include "worker/coreworker/audit/model/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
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

}  // namespace
}  // namespace zorvan::worker
