#include <gtest/gtest.h>

#include "app/settings/logic/SettingsMaterial.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "app/shell/managers/AppearancePalettes.h"

namespace zorvan::settings {
namespace {

TEST(SettingsMaterial, SidebarIsASlightlyShadedWindowColourAndTheRestTheWindowColour) {
  for (const shell::ColorScheme scheme : {shell::ColorScheme::light, shell::ColorScheme::dark}) {
    const QPalette palette = shell::paletteFor(scheme);
    const QColor window = palette.color(QPalette::Window);
    EXPECT_EQ(materialFill(SettingsMaterial::windowBackground, palette), window);
    EXPECT_EQ(materialFill(SettingsMaterial::headerView, palette), window);
    const QColor sidebar = materialFill(SettingsMaterial::sidebar, palette);
    const int difference = sidebar.lightness() - window.lightness();
    // Towards the text: darker in light, lighter in dark, by a few steps only.
    if (scheme == shell::ColorScheme::light) {
      EXPECT_TRUE(difference < 0 && difference > -15) << difference;
    } else {
      EXPECT_TRUE(difference > 0 && difference < 15) << difference;
    }
  }
}

TEST(SettingsMaterial, FollowsThePalettesCurrentColourGroup) {
  QPalette palette = shell::lightPalette();
  palette.setColor(QPalette::Inactive, QPalette::Window, QColor(200, 0, 0));
  palette.setCurrentColorGroup(QPalette::Inactive);
  EXPECT_EQ(materialFill(SettingsMaterial::windowBackground, palette), QColor(200, 0, 0));
}

}  // namespace
}  // namespace zorvan::settings
