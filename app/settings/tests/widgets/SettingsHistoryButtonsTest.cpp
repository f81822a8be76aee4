#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "app/panel/tests/widgets/AccessibilityWalk.h"
#include "app/settings/SettingsHistoryButtons.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "app/shell/testing/MemoryPreferences.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::settings {
namespace {

using contracts::AppLanguage;

class SettingsHistoryButtonsTest : public ::testing::Test {
 protected:
  SettingsHistoryButtonsTest() : l10n(preferences, {"en"}), selection(preferences, {"disk"}) {
    buttons = new SettingsHistoryButtons(selection, l10n, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(buttons);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  shell::MemoryPreferences preferences;
  shell::LocalizationManager l10n;
  SettingsSelection selection;
  QWidget window;
  SettingsHistoryButtons* buttons = nullptr;
};

TEST_F(SettingsHistoryButtonsTest, DisabledWhenFreshThenCtrlBracketGoesBackAndEnablesForward) {
  EXPECT_FALSE(buttons->backButton()->isEnabled());
  EXPECT_FALSE(buttons->forwardButton()->isEnabled());

  selection.select(SettingsPane::appearance());
  EXPECT_TRUE(buttons->backButton()->isEnabled());
  EXPECT_FALSE(buttons->forwardButton()->isEnabled());

  QTest::keyClick(&window, Qt::Key_BracketLeft, Qt::ControlModifier);
  EXPECT_EQ(selection.pane(), SettingsPane::general());
  EXPECT_FALSE(buttons->backButton()->isEnabled());
  EXPECT_TRUE(buttons->forwardButton()->isEnabled());

  QTest::keyClick(&window, Qt::Key_BracketRight, Qt::ControlModifier);
  EXPECT_EQ(selection.pane(), SettingsPane::appearance());
  QTest::keyClick(&window, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(selection.pane(), SettingsPane::general());
  QTest::keyClick(&window, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(selection.pane(), SettingsPane::appearance());
}

TEST_F(SettingsHistoryButtonsTest, ButtonsStepThroughTheHistory) {
  selection.select(SettingsPane::updates());
  selection.select(SettingsPane::provider("disk"));
  QTest::mouseClick(buttons->backButton(), Qt::LeftButton);
  EXPECT_EQ(selection.pane(), SettingsPane::updates());
  QTest::mouseClick(buttons->backButton(), Qt::LeftButton);
  EXPECT_EQ(selection.pane(), SettingsPane::general());
  QTest::mouseClick(buttons->forwardButton(), Qt::LeftButton);
  EXPECT_EQ(selection.pane(), SettingsPane::updates());
  EXPECT_TRUE(buttons->backButton()->isEnabled());
  EXPECT_TRUE(buttons->forwardButton()->isEnabled());
}

TEST_F(SettingsHistoryButtonsTest, NamedAndTippedInTheCurrentLanguage) {
  EXPECT_EQ(buttons->backButton()->accessibleName(), "Back");
  EXPECT_EQ(panel::testing::shownToolTip(buttons->backButton()->toolTip()), "Back");
  EXPECT_EQ(buttons->forwardButton()->accessibleName(), "Forward");
  EXPECT_EQ(panel::testing::shownToolTip(buttons->forwardButton()->toolTip()), "Forward");
  EXPECT_FALSE(buttons->backButton()->icon().isNull());

  l10n.publishLanguage(AppLanguage::japanese);
  const QString back = shell::SettingsStrings::text("back", AppLanguage::japanese);
  EXPECT_NE(back, "Back");
  EXPECT_EQ(buttons->backButton()->accessibleName(), back);
  EXPECT_EQ(panel::testing::shownToolTip(buttons->backButton()->toolTip()), back);
  // Enabling the button hands it the action's tooltip again; the description stays plain.
  selection.select(SettingsPane::updates());
  EXPECT_EQ(panel::testing::toolTipsWithoutPlainDescription(buttons), QStringList());
  EXPECT_EQ(buttons->forwardButton()->accessibleName(),
            shell::SettingsStrings::text("forward", AppLanguage::japanese));
}

}  // namespace
}  // namespace zorvan::settings
