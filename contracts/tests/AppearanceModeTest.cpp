#include <gtest/gtest.h>

#include "contracts/AppearanceMode.h"

namespace zorvan::contracts {
namespace {

TEST(AppearanceMode, CarriesItsStoredWordLabelSymbolAndAppearance) {
  struct Case {
    AppearanceMode mode;
    std::string_view raw, label, symbol;
    std::optional<std::string_view> appearance;
  };
  const Case cases[] = {
      {AppearanceMode::system, "system", "System", "circle.lefthalf.filled", std::nullopt},
      {AppearanceMode::dark, "dark", "Dark", "moon", "NSAppearanceNameDarkAqua"},
      {AppearanceMode::light, "light", "Light", "sun.max", "NSAppearanceNameAqua"},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(AppearanceMode::allCases()[i], c.mode);
    EXPECT_EQ(c.mode.rawValue(), c.raw);
    EXPECT_EQ(c.mode.label(), c.label);
    EXPECT_EQ(c.mode.symbolName(), c.symbol);
    EXPECT_EQ(c.mode.appKitAppearanceName(), c.appearance);
    EXPECT_EQ(AppearanceMode::fromRawValue(c.raw), c.mode);
  }
  EXPECT_EQ(AppearanceMode::kStorageKey, "com.zorvan.appearanceMode");
}

TEST(AppearanceMode, NextCyclesBackAfterThreeSteps) {
  EXPECT_EQ(AppearanceMode(AppearanceMode::system).next(), AppearanceMode::dark);
  EXPECT_EQ(AppearanceMode(AppearanceMode::dark).next(), AppearanceMode::light);
  for (AppearanceMode mode : AppearanceMode::allCases()) {
    EXPECT_EQ(mode.next().next().next(), mode);
  }
}

TEST(AppearanceMode, NamesNoModeForOtherLetterCase) {
  EXPECT_FALSE(AppearanceMode::fromRawValue("Dark"));
  EXPECT_FALSE(AppearanceMode::fromRawValue(""));
}

}  // namespace
}  // namespace zorvan::contracts
