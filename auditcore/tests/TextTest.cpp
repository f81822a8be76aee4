#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "auditcore/Text.h"

namespace zorvan::auditcore {
namespace {

TEST(Text, HexDigitsTable) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},        {"0123456789abcdef", true}, {"ABCDEF", true},
      {"abcdeg", false}, {"12 34", false},           {"-1", false},
      {"0x12", false},   {"\xEF\xBC\x91", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(isHexDigits(text), expected) << text;
}

TEST(Text, LowercasedUsesFullUnicodeCaseMapping) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"InstallProfile", "installprofile"},
      {"ALLOW", "allow"},
      {"\xC3\x84KTIV", "\xC3\xA4ktiv"},           // Ä
      {"CHEC\xE2\x84\xAAIN", "checkin"},          // Kelvin sign becomes ASCII k
      {"\xC4\xB0NVENTORY", "i\xCC\x87nventory"},  // İ becomes i and a combining dot
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82"},
      {"a\xFF"
       "B",
       "a\xEF\xBF\xBD"
       "b"},  // invalid byte becomes U+FFFD
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(lowercased(text), expected) << text;
}

TEST(Text, ShortDateTimeTextIsNumericDateWithHoursAndMinutes) {
  // 2024-03-05 14:07:00 UTC
  const TimePoint at = std::chrono::system_clock::from_time_t(1709647620);
  const std::string us = shortDateTimeText(at, "en_US", "UTC");
  EXPECT_NE(us.find("3/5/24"), std::string::npos) << us;
  EXPECT_NE(us.find("2:07"), std::string::npos) << us;
  const std::string de = shortDateTimeText(at, "de_DE", "Europe/Berlin");
  EXPECT_NE(de.find("05.03.24"), std::string::npos) << de;
  EXPECT_NE(de.find("15:07"), std::string::npos) << de;
}

}  // namespace
}  // namespace zorvan::auditcore
