#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "auditcore/ReportTime.h"

namespace zorvan::auditcore {
namespace {

TEST(ReportTime, FormatsWholeSecondsInUtc) {
  struct Case {
    double seconds;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0, "1970-01-01T00:00:00Z"},
      {0.999, "1970-01-01T00:00:00Z"},
      {-0.5, "1969-12-31T23:59:59Z"},  // fractions go toward the past, also before 1970
      {-1, "1969-12-31T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1715400000.5, "2024-05-11T04:00:00Z"},
      {4107542399, "2100-02-28T23:59:59Z"},
      {4107542400, "2100-03-01T00:00:00Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
      {-62135596800, "0001-01-01T00:00:00Z"},
      {std::numeric_limits<double>::quiet_NaN(), "1970-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(isoDateTime(c.seconds), c.text) << c.seconds;

  EXPECT_EQ(isoDateTime(TimePoint{std::chrono::milliseconds(-1)}), "1969-12-31T23:59:59Z");
  EXPECT_EQ(isoDateTime(std::int64_t{1715472000}), "2024-05-12T00:00:00Z");
}

TEST(ReportTime, ExtremeTimesAreClampedInsteadOfOverflowing) {
  const std::string late = isoDateTime(std::numeric_limits<double>::infinity());
  EXPECT_EQ(late, isoDateTime(1e300));
  EXPECT_EQ(late, isoDateTime(std::numeric_limits<std::int64_t>::max()));
  EXPECT_TRUE(late.ends_with("Z"));
  const std::string early = isoDateTime(-std::numeric_limits<double>::infinity());
  EXPECT_EQ(early, isoDateTime(std::numeric_limits<std::int64_t>::min()));
  EXPECT_TRUE(early.starts_with("-"));
}

}  // namespace
}  // namespace zorvan::auditcore
