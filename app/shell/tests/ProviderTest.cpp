#include <gtest/gtest.h>

#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/preferences/Provider.h"
#include "app/shell/tests/TestMain.h"

namespace zorvan::shell {
namespace {

using contracts::AppLanguage;

TEST(ProviderCatalog, PairsByTheShorterListWithNamesInTheLanguage) {
  const auto& table = contracts::AuditStrings::values();
  const auto catalog =
      providerCatalog({"disk", "history", "unknownId"}, {"lock", "clock.arrow.circlepath"}, table,
                      AppLanguage::german);
  EXPECT_EQ(catalog, (std::vector<Provider>{{"disk", "Festplatte und Gerät", "lock"},
                                            {"history", "Verlauf", "clock.arrow.circlepath"}}));
  EXPECT_EQ(providerCatalog({"unknownId"}, {"x"}, table, AppLanguage::german).front().displayName,
            "unknownId");
}

TEST(ProviderCatalog, ProvidersMapsTheEightInTheCurrentLanguage) {
  LocalizationManager& manager = LocalizationManager::shared();
  const AppLanguage before = manager.language();
  manager.publishLanguage(AppLanguage::japanese);
  const auto byId = providers();
  manager.publishLanguage(before);
  ASSERT_EQ(byId.size(), 8u);
  EXPECT_EQ(byId.at("profiles"), (Provider{"profiles", "プロファイル", "square.3.layers.3d"}));
  EXPECT_EQ(byId.at("preferences").icon, "slider.horizontal.3");
}

}  // namespace
}  // namespace zorvan::shell
