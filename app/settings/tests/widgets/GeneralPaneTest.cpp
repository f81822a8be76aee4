#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include "app/panel/SwitchButton.h"
#include "app/settings/SettingsMenuPicker.h"
#include "app/settings/SettingsSegmentedControl.h"
#include "app/settings/tests/widgets/PaneTestSupport.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::settings::testing {
namespace {

using contracts::AppLanguage;
using shell::LoginItemStatus;

class GeneralPaneTest : public PaneTest {};

TEST_F(GeneralPaneTest, LoginStatusAndErrorDecideSwitchHintAndFailureText) {
  for (const LoginItemStatus status :
       {LoginItemStatus::notRegistered, LoginItemStatus::enabled, LoginItemStatus::requiresApproval,
        LoginItemStatus::notFound}) {
    for (const bool failing : {false, true}) {
      m_loginService.setStatus(status);
      m_loginService.setFails(failing);
      // A change the service refuses leaves the failure flag set; one that works clears it.
      m_login.setEnabled(!m_login.isEnabled());
      m_loginService.setStatus(status);
      const std::unique_ptr<QWidget> pane = show(SettingsPane::general());
      const bool approval = status == LoginItemStatus::requiresApproval;
      const auto* toggle = find<QAbstractButton>(*pane, "settings-launch-at-login");
      const std::string label =
          std::to_string(static_cast<int>(status)) + "/" + std::to_string(failing);
      EXPECT_EQ(toggle->isChecked(), approval || status == LoginItemStatus::enabled) << label;
      EXPECT_EQ(shows(*pane, "settings-login-approval"), approval) << label;
      EXPECT_EQ(shows(*pane, "settings-login-items"), approval) << label;
      EXPECT_EQ(shows(*pane, "settings-login-failed"), failing) << label;
    }
  }
}

TEST_F(GeneralPaneTest, ReadsTheLoginStatusAgainEachTimeItIsShown) {
  m_loginService.setStatus(LoginItemStatus::requiresApproval);
  const std::unique_ptr<QWidget> pane = show(SettingsPane::general());
  EXPECT_TRUE(shows(*pane, "settings-login-approval"));
  // Approved in the system's settings while the pane was away.
  pane->hide();
  m_loginService.setStatus(LoginItemStatus::enabled);
  pane->show();
  QApplication::processEvents();
  EXPECT_FALSE(shows(*pane, "settings-login-approval"));
  EXPECT_TRUE(find<QAbstractButton>(*pane, "settings-launch-at-login")->isChecked());

  // The switch writes through the manager, which stores the choice.
  find<QAbstractButton>(*pane, "settings-launch-at-login")->click();
  EXPECT_EQ(m_loginService.unregisters(), 1);
  EXPECT_FALSE(find<QAbstractButton>(*pane, "settings-launch-at-login")->isChecked());
  EXPECT_EQ(
      m_preferences.storedBoolean(QString::fromLatin1(shell::LaunchAtLoginManager::kStorageKey)),
      std::optional<bool>(false));
}

TEST_F(GeneralPaneTest, RescanIsDisabledWithABusyIndicatorWhileScanning) {
  model().start();  // the start scan runs until the backend answers
  ASSERT_TRUE(model().scanning());
  const std::unique_ptr<QWidget> pane = show(SettingsPane::general());
  auto* scan = find<QAbstractButton>(*pane, "settings-redetect-providers");
  EXPECT_FALSE(scan->isEnabled());
  EXPECT_TRUE(shows(*pane, "settings-scanning"));
  EXPECT_EQ(find<QLabel>(*pane, "settings-last-scan")->text(), QStringLiteral("\u2014"));

  ASSERT_TRUE(m_backend->completeScan(shell::testing::result({})));
  m_backend->completeRefresh(false);
  EXPECT_TRUE(scan->isEnabled());
  EXPECT_FALSE(shows(*pane, "settings-scanning"));
  EXPECT_NE(find<QLabel>(*pane, "settings-last-scan")->text(), QStringLiteral("\u2014"));

  const std::size_t before = m_backend->scans().size();
  scan->click();
  ASSERT_EQ(m_backend->scans().size(), before + 1);
  EXPECT_EQ(m_backend->scans().back().reason, "manual");
  EXPECT_TRUE(m_backend->scans().back().sources.empty());
  EXPECT_FALSE(scan->isEnabled());
}

TEST_F(GeneralPaneTest, SwitchesWriteTheModelAndFollowIt) {
  started();
  const std::unique_ptr<QWidget> pane = show(SettingsPane::general());
  auto* notify = find<QAbstractButton>(*pane, "settings-notifications");
  auto* deep = find<QAbstractButton>(*pane, "settings-deep-scanning");
  notify->click();
  EXPECT_EQ(model().notifications(), notify->isChecked());
  EXPECT_EQ(m_preferences.boolean(QString::fromLatin1(shell::AppViewModel::kNotificationsKey)),
            notify->isChecked());
  deep->click();
  EXPECT_TRUE(model().deep());
  model().setDeep(false);
  EXPECT_FALSE(deep->isChecked());
  // No Full Disk Access pane on this system, so no link to it.
  EXPECT_EQ(pane->findChild<QWidget*>(QStringLiteral("settings-open-full-disk-access")) != nullptr,
            shell::AppViewModel::kFullDiskAccessAvailable);
}

TEST_F(GeneralPaneTest, LanguagePickerShowsEndonymsAndSetsTheLanguage) {
  const std::unique_ptr<QWidget> pane = show(SettingsPane::general());
  QComboBox* popUp = find<SettingsMenuPicker>(*pane, "settings-language-picker")->popUp();
  ASSERT_EQ(popUp->count(), static_cast<int>(AppLanguage::kCount));
  EXPECT_EQ(popUp->itemText(3), QStringLiteral("日本語"));
  EXPECT_EQ(popUp->itemText(10), QStringLiteral("Русский"));
  popUp->setCurrentIndex(3);
  EXPECT_EQ(m_fakes.localization.language(), AppLanguage::japanese);
  EXPECT_EQ(m_preferences.text(shell::toQString(AppLanguage::kStorageKey)),
            std::optional<QString>(QStringLiteral("ja")));

  // The frame rebuilds the pane in the new language; the endonyms stay as they are.
  const std::unique_ptr<QWidget> again = show(SettingsPane::general());
  auto* picker = find<SettingsMenuPicker>(*again, "settings-language-picker");
  EXPECT_EQ(picker->label()->text(),
            shell::SettingsStrings::text("language", AppLanguage::japanese));
  EXPECT_EQ(picker->popUp()->itemText(0), QStringLiteral("English"));
  EXPECT_EQ(picker->popUp()->currentIndex(), 3);
}

TEST_F(GeneralPaneTest, AppearanceControlSelectsStoresAndFollowsTheMode) {
  m_fakes.localization.setLanguage(AppLanguage::german);
  const std::unique_ptr<QWidget> pane = show(SettingsPane::appearance());
  auto* control = find<SettingsSegmentedControl>(*pane, "settings-appearance-picker");
  ASSERT_EQ(control->count(), 3);
  EXPECT_EQ(control->segment(0)->text(),
            shell::toQString(contracts::AuditStrings::text("system", AppLanguage::german)));
  control->segment(1)->click();
  EXPECT_EQ(m_appearance.mode(), contracts::AppearanceMode::dark);
  EXPECT_EQ(m_preferences.text(shell::toQString(contracts::AppearanceMode::kStorageKey)),
            std::optional<QString>(QStringLiteral("dark")));
  m_appearance.select(contracts::AppearanceMode::light);
  EXPECT_EQ(control->selectedIndex(), 2);
}

TEST_F(GeneralPaneTest, TheAppearanceThumbSlidesInThePane) {
  const std::unique_ptr<QWidget> pane = show(SettingsPane::appearance());
  auto* control = find<SettingsSegmentedControl>(*pane, "settings-appearance-picker");
  ASSERT_EQ(control->selectedIndex(), 0);
  const QRectF start = *control->thumbRect();
  // The pane follows the manager's change signal, which the click itself sets off.
  control->segment(1)->click();
  EXPECT_EQ(m_appearance.mode(), contracts::AppearanceMode::dark);
  EXPECT_EQ(control->selectedIndex(), 1);
  EXPECT_EQ(control->thumbAnimation().state(), QAbstractAnimation::Running);
  EXPECT_EQ(control->thumbAnimation().startValue().toRectF(), start);
  EXPECT_EQ(*control->thumbRect(), start);
}

TEST_F(GeneralPaneTest, TheWheelOverTheClosedLanguagePickerChangesNothing) {
  const std::unique_ptr<QWidget> pane = show(SettingsPane::general());
  QComboBox* popUp = find<SettingsMenuPicker>(*pane, "settings-language-picker")->popUp();
  ASSERT_FALSE(popUp->view()->isVisible());
  const QPointF centre = QRectF(popUp->rect()).center();
  for (const int delta : {-120, 120, -120}) {
    QWheelEvent wheel(centre, popUp->mapToGlobal(centre), QPoint(0, delta), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(popUp, &wheel);
  }
  EXPECT_EQ(popUp->currentIndex(), 0);
  EXPECT_EQ(m_fakes.localization.language(), AppLanguage::english);
  // The keyboard still chooses.
  popUp->setFocus();
  QTest::keyClick(popUp, Qt::Key_Down);
  EXPECT_EQ(m_fakes.localization.language(), AppLanguage(AppLanguage::allCases()[1]));
}

}  // namespace
}  // namespace zorvan::settings::testing
