/*
 * Writes screenshots of the settings window for each of six panes, and of the reset confirmation,
 * in English and Japanese and in light and dark appearance. One window is shown once and then
 * switched through language, scheme and pane, with a turn after each change so the image reflects
 * the new state. The confirmation is rejected after its shot so the next combination starts
 * without it.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "app/settings/tests/widgets/SettingsWindowFixture.h"
#include "app/settings/tests/widgets/WidgetTestSupport.h"
#include "app/shell/text/QtText.h"

namespace zorvan::settings {
namespace {

using contracts::AppearanceMode;
using contracts::AppLanguage;
using shell::testing::probe;
using shell::testing::result;
using shell::testing::row;

class SettingsWindowScreenshots : public testing::SettingsWindowFixture {};

// The whole window at its first size, for every pane and a check's pane, and the reset
// confirmation, in English and Japanese, light and dark:
// settings-window-<pane>-<language>-<scheme>.png.
TEST_F(SettingsWindowScreenshots, SavesEveryPaneInBothLanguagesAndSchemes) {
  // The scan result holds one row under the profiles probe, which gives the check pane something
  // to draw.
  started(result({probe("profiles", {row("profiles", "profile", "Wi-Fi", "p1")})}));
  const std::vector<std::pair<QString, SettingsPane>> panes = {
      {"general", SettingsPane::general()}, {"appearance", SettingsPane::appearance()},
      {"privacy", SettingsPane::privacy()}, {"updates", SettingsPane::updates()},
      {"about", SettingsPane::about()},     {"check", SettingsPane::provider("profiles")},
  };
  controller().show();
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::japanese}) {
    setLanguage(language);
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
      m_appearance.select(mode);
      // For example, English in dark mode gives the suffix "<language raw value>-<mode raw
      // value>.png" from those two values.
      const QString suffix = shell::toQString(language.rawValue()) + u'-' +
                             shell::toQString(mode.rawValue()) + QStringLiteral(".png");
      for (const auto& [name, pane] : panes) {
        controller().selection().select(pane);
        nextTurn();
        const QString file = QStringLiteral("settings-window-%1-").arg(name) + suffix;
        EXPECT_TRUE(testing::saveScreenshot(window(), file)) << file.toStdString();
      }
      view().confirmReset();
      ASSERT_NE(view().resetAlert(), nullptr);
      // A turn lets the new box lay out and paint before it is captured.
      nextTurn();
      const QString alert = QStringLiteral("settings-window-reset-alert-") + suffix;
      EXPECT_TRUE(testing::saveScreenshot(*view().resetAlert(), alert)) << alert.toStdString();
      view().resetAlert()->reject();
      nextTurn();
    }
  }
}

}  // namespace
}  // namespace zorvan::settings
