// Every pane, with its conditional rows shown, as assistive technology and the eye see it: no
// visible control without an accessible name, every checkable control followed through
// toggled(), and screenshots in English and Japanese, light and dark.

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

#include "app/panel/tests/widgets/AccessibilityWalk.h"
#include "app/settings/tests/widgets/PaneTestSupport.h"
#include "app/settings/tests/widgets/WidgetTestSupport.h"
#include "app/shell/icons/AppIcon.h"
#include "app/shell/managers/AppearancePalettes.h"

namespace zorvan::settings::testing {
namespace {

using contracts::AppLanguage;

struct NamedPane {
  const char* name;
  SettingsPane pane;
};

const std::vector<NamedPane>& everyPane() {
  static const std::vector<NamedPane> panes = {
      {"general", SettingsPane::general()},
      {"appearance", SettingsPane::appearance()},
      {"privacy", SettingsPane::privacy()},
      {"updates", SettingsPane::updates()},
      {"about", SettingsPane::about()},
      {"check-profiles", SettingsPane::provider(QStringLiteral("profiles"))},
  };
  return panes;
}

class PanesAccessibilityTest : public PaneTest {
 protected:
  // Every conditional row on: approval and failure, a scan running, an update found, a date.
  void showEverything() {
    m_loginService.setStatus(shell::LoginItemStatus::requiresApproval);
    m_loginService.setFails(true);
    m_login.setEnabled(false);
    started(shell::testing::result({shell::testing::probe(
        "profiles", {shell::testing::row("profiles", "profile", "Wi-Fi & VPN", "p1"),
                     shell::testing::row("profiles", "profile", "Mail", "p2")})}));
    m_updater.start();
    m_updater.updaterDidNotFindUpdate();
    m_updater.updaterDidFindValidUpdate(QStringLiteral("1.3"));
    model().runScan({}, "manual");
  }
};

TEST_F(PanesAccessibilityTest, EveryVisibleControlIsNamedAndToggledIsFollowed) {
  showEverything();
  for (const NamedPane& entry : everyPane()) {
    const std::unique_ptr<QWidget> pane = show(entry.pane);
    EXPECT_EQ(panel::testing::unnamedControls(pane.get()), QStringList()) << entry.name;
    EXPECT_EQ(panel::testing::checkablesWithoutToggled(pane.get()), QStringList()) << entry.name;
  }
}

TEST_F(PanesAccessibilityTest, Screenshots) {
  showEverything();
  // The application's own icon, from the repository, so the about pane shows what users see.
  const std::optional<QImage> icon =
      shell::appIconImage(std::filesystem::path(ZORVAN_APP_RESOURCES) / shell::AppIcon::kMasterName,
                          196, QSizeF(98, 98));
  ASSERT_TRUE(icon.has_value());
  SettingsPaneContext withIcon = context();
  withIcon.appIcon = [&icon] { return *icon; };
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::japanese}) {
    m_fakes.localization.setLanguage(language);
    for (const bool dark : {false, true}) {
      QApplication::setPalette(dark ? shell::darkPalette() : shell::lightPalette());
      for (const NamedPane& entry : everyPane()) {
        // The window's background behind the pane, as the settings window draws it.
        QWidget window;
        window.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(createSettingsPaneContent(entry.pane, withIcon).release());
        window.resize(640, 780);
        window.show();
        QApplication::processEvents();
        const QString name =
            QStringLiteral("settings-pane-%1-%2-%3.png")
                .arg(QString::fromLatin1(entry.name), shell::toQString(language.rawValue()),
                     dark ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(saveScreenshot(window, name)) << name.toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace zorvan::settings::testing
