#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <system_error>

#include "base/Result.h"

namespace zorvan::base {
namespace {

Result<int, std::string> half(int n) {
  if (n % 2 != 0) return failure(std::string("odd"));
  return n / 2;
}

TEST(Result, HoldsAValueOrAFailureMadeEitherWay) {
  EXPECT_TRUE(half(4).ok());
  EXPECT_EQ(*half(4), 2);
  EXPECT_FALSE(half(3));
  EXPECT_EQ(half(3).error(), "odd");
  const auto made = Result<int, std::string>::failure("named");
  EXPECT_EQ(made.error(), "named");
  // A failure of a compatible type converts.
  const Result<std::string, std::error_code> failed =
      failure(std::make_error_code(std::errc::io_error));
  EXPECT_EQ(failed.error(), std::errc::io_error);
}

TEST(Result, MovesOutMoveOnlyValues) {
  Result<std::unique_ptr<int>, int> held(std::make_unique<int>(7));
  std::unique_ptr<int> taken = std::move(held).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);
}

TEST(ResultDeathTest, ReadingTheMissingSideAborts) {
  EXPECT_DEATH((void)half(3).value(), "");
  EXPECT_DEATH((void)half(4).error(), "");
}

}  // namespace
}  // namespace zorvan::base
