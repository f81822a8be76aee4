#include <gtest/gtest.h>

#include "app/panel/logic/SummaryCardModel.h"
#include "app/panel/tests/PanelTestSupport.h"

namespace zorvan::panel {
namespace {

PanelText english() {
  return PanelText(contracts::AuditStrings::values(), contracts::AppLanguage::english);
}

TEST(SummaryCardModel, LightsOneCapsulePerStartedFivePoints) {
  const std::vector<std::pair<int, int>> cases = {{0, 0},   {1, 1},   {5, 1},   {6, 2},
                                                  {95, 19}, {96, 20}, {100, 20}};
  for (const auto& [score, lit] : cases) {
    SCOPED_TRACE(score);
    int count = 0;
    for (int capsule = 0; capsule < summary::kCapsules; ++capsule) {
      if (summary::isLit(capsule, score)) {
        EXPECT_EQ(capsule, count) << "lit capsules start at the left";
        ++count;
      }
    }
    EXPECT_EQ(count, lit);
  }
}

TEST(SummaryCardModel, SaysTheHeadlineFooterAndRemark) {
  const auto website = contracts::WebAddress::parse("https://zorvan.example:8443/path");
  ASSERT_TRUE(website);
  struct Case {
    SummaryCardValues values;
    SummaryCardTexts texts;
  };
  const QString notice = english().text("notice");
  const std::vector<Case> cases = {
      {{"yes", 42, false, 3, 7},
       {"Zorvan", "zorvan.example", "This Mac is managed", "Exposure score", "42 / 100",
        "History · 7 days", "3", notice}},
      {{"no", 0, true, 0, 30},
       {"Zorvan", "zorvan.example", "Not managed", "Exposure score", "0 / 100", "History · 30 days",
        "0", "Partial"}},
      {{"unknown", 100, false, 12, 7},
       {"Zorvan", "zorvan.example", "Management state uncertain", "Exposure score", "100 / 100",
        "History · 7 days", "12", notice}},
      {{"Yes", 5, false, 1, 7},
       {"Zorvan", "zorvan.example", "Management state uncertain", "Exposure score", "5 / 100",
        "History · 7 days", "1", notice}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.values.enrollment);
    EXPECT_EQ(SummaryCardTexts::of(test.values, english(), *website), test.texts);
  }
  EXPECT_EQ(SummaryCardTexts::of({}, english()).host, QStringLiteral("zorvan.example"));
}

}  // namespace
}  // namespace zorvan::panel
