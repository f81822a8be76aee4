#include <gtest/gtest.h>

#include <optional>

#include "app/panel/logic/AppViewModelMainPanel.h"
#include "app/shell/tests/ViewModelTestSupport.h"

namespace zorvan::panel {
namespace {

class AppViewModelMainPanelTest : public shell::testing::ViewModelTest {};

TEST_F(AppViewModelMainPanelTest, PassesValuesCommandsAndChangesThrough) {
  shell::AppViewModel& model = started();
  AppViewModelMainPanel panel(model);
  int deepChanges = 0;
  int scanningChanges = 0;
  QObject::connect(&panel, &PanelModel::deepChanged, [&] { ++deepChanges; });
  QObject::connect(&panel, &MainPanelModel::scanningChanged, [&] { ++scanningChanges; });

  panel.setDeep(true);
  EXPECT_TRUE(model.deep());
  EXPECT_TRUE(panel.deep());
  EXPECT_EQ(deepChanges, 1);
  // Deep scanning restarts the loop with a scan: the scanning flag is repeated.
  EXPECT_TRUE(panel.scanning());
  EXPECT_GE(scanningChanges, 1);
  EXPECT_EQ(&panel.providerSettings(), &model.providerSettings());
  EXPECT_EQ(panel.fullDiskAccessAvailable(), shell::AppViewModel::kFullDiskAccessAvailable);

  panel.runScan({}, "manual");
  EXPECT_EQ(reasons().back(), "scope");  // merged into the follow-up of the running scan

  // Settings open only through a handler, with no pane.
  panel.openSettings();
  std::vector<std::optional<QString>> opened;
  model.openSettingsHandler = [&](const std::optional<QString>& check) { opened.push_back(check); };
  panel.openSettings();
  EXPECT_EQ(opened, (std::vector<std::optional<QString>>{std::nullopt}));
}

}  // namespace
}  // namespace zorvan::panel
