/*
 * Tests the settings window controller's show and close cycle through the shared fixture. They
 * cover pane selection and history from show(providerId), restoring and growing the window, titles
 * that follow the pane and language, activation policy, the logged open and close events with
 * their mode metric, and the window frame kept in preferences. Titles and close handling follow
 * queued calls, so they are checked after nextTurn().
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QScreen>

#include "app/settings/SettingsHistoryButtons.h"
#include "app/settings/tests/widgets/SettingsWindowFixture.h"
#include "app/settings/window/SettingsWindowController.h"
#include "app/shell/text/QtText.h"
#include "app/shell/text/SettingsStrings.h"
#include "contracts/AuditStrings.h"

namespace zorvan::settings {
namespace {

using contracts::AppLanguage;

class SettingsWindowControllerTest : public testing::SettingsWindowFixture {
 protected:
  // The selection's persisted pane value, or an empty string when none is stored.
  QString storedPane() { return m_preferences.text(SettingsSelection::kStorageKey).value_or(""); }
};

TEST_F(SettingsWindowControllerTest, ShowSelectsOnlyACatalogCheckAndBringsTheWindowUp) {
  struct Step {
    std::optional<QString> providerId;
    SettingsPane pane;
    std::vector<SettingsPane> backStack;
  };
  // Only an exact catalog id changes the pane. An unknown id, a differently cased one, or none
  // leaves privacy selected and the history as it was. Moving on to history pushes privacy onto
  // the back stack.
  const std::vector<Step> steps = {
      {"privacy", SettingsPane::provider("privacy"), {SettingsPane::general()}},
      // The pane already shown: no second history entry.
      {"privacy", SettingsPane::provider("privacy"), {SettingsPane::general()}},
      {"nope", SettingsPane::provider("privacy"), {SettingsPane::general()}},
      {"Privacy", SettingsPane::provider("privacy"), {SettingsPane::general()}},
      {std::nullopt, SettingsPane::provider("privacy"), {SettingsPane::general()}},
      {"history",
       SettingsPane::provider("history"),
       {SettingsPane::general(), SettingsPane::provider("privacy")}},
  };
  int shows = 0;
  for (const Step& step : steps) {
    controller().show(step.providerId);
    ++shows;
    const QString id = step.providerId.value_or("(none)");
    EXPECT_EQ(controller().selection().pane(), step.pane) << id.toStdString();
    EXPECT_EQ(controller().selection().backStack(), step.backStack) << id.toStdString();
    EXPECT_TRUE(controller().selection().forwardStack().empty());
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(m_host.activationPolicy(), SettingsActivationPolicy::regular);
  }
  // Every show call logs settings.open with mode 0, repeats included.
  EXPECT_EQ(modes("settings.open"), std::vector<std::int64_t>(static_cast<std::size_t>(shows), 0));
  // The last selection is persisted as "provider:history".
  EXPECT_EQ(storedPane(), "provider:history");
  EXPECT_GE(m_iconInstalls, 1);
  EXPECT_FALSE(m_installedIcon.isNull());
  // No step closed the window, so no close event is logged.
  EXPECT_TRUE(m_log.named("settings.close").empty());
}

TEST_F(SettingsWindowControllerTest, ShowUnminimisesAndGrowsTheWindow) {
  controller().show();
  // 640×400 is below the minimum, so the next show must grow it as well as restore it.
  window().resize(640, 400);
  window().showMinimized();
  controller().show();
  EXPECT_FALSE(window().windowState() & Qt::WindowMinimized);
  EXPECT_GE(window().width(), kSettingsMinimumSize.width());
  EXPECT_GE(window().height(), kSettingsMinimumSize.height());
}

TEST_F(SettingsWindowControllerTest, TitleFollowsPaneAndLanguageOnTheNextTurn) {
  controller().show();
  nextTurn();
  EXPECT_EQ(window().windowTitle(), "General");

  controller().selection().select(SettingsPane::updates());
  // The title update is queued, so it still reads General until the next turn.
  EXPECT_EQ(window().windowTitle(), "General");  // queued
  nextTurn();
  EXPECT_EQ(window().windowTitle(), "Updates");
  EXPECT_EQ(view().titleLabel()->text(), "Updates");

  setLanguage(AppLanguage::japanese);
  const QString japaneseUpdates = shell::SettingsStrings::text("updates", AppLanguage::japanese);
  // Guards against an identical translation, which would let the following checks pass without
  // testing anything.
  ASSERT_NE(japaneseUpdates, "Updates");
  // The fixture's setLanguage already ran a turn, so the title is updated here without another
  // nextTurn.
  EXPECT_EQ(window().windowTitle(), japaneseUpdates);
  EXPECT_EQ(view().titleLabel()->text(), japaneseUpdates);

  // A check's pane is titled with the check's name in the language.
  controller().show("privacy");
  nextTurn();
  const QString japanesePrivacy =
      shell::toQString(contracts::AuditStrings::text("privacy", AppLanguage::japanese));
  EXPECT_EQ(window().windowTitle(), japanesePrivacy);
  setLanguage(AppLanguage::english);
  EXPECT_EQ(window().windowTitle(),
            shell::toQString(contracts::AuditStrings::text("privacy", AppLanguage::english)));
}

TEST_F(SettingsWindowControllerTest, CloseAndShowInOneTurnKeepsTheWindowLive) {
  int closes = 0;
  controller().onDidClose = [&closes] { ++closes; };
  controller().show();
  // Closing and showing again within one turn must not tear the window down.
  window().close();
  controller().show("disk");
  nextTurn();

  // Neither the close callback nor the close log fired, and the view still exists.
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(m_log.named("settings.close").empty());
  ASSERT_NE(controller().view(), nullptr);
  EXPECT_EQ(m_host.activationPolicy(), SettingsActivationPolicy::regular);
  controller().selection().select(SettingsPane::about());
  nextTurn();
  EXPECT_EQ(window().windowTitle(), "About");

  window().close();
  nextTurn();
  // A close with no show after it reaches onDidClose once, destroys the view and sets the
  // accessory policy.
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(controller().view(), nullptr);
  EXPECT_EQ(m_host.activationPolicy(), SettingsActivationPolicy::accessory);
  EXPECT_EQ(modes("settings.close"), std::vector<std::int64_t>{1});
  // Nothing follows the pane any more; a second close adds nothing.
  controller().selection().select(SettingsPane::appearance());
  window().close();
  nextTurn();
  // With the view gone nothing updates the title, so the Appearance selection leaves it at About.
  EXPECT_EQ(window().windowTitle(), "About");
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(modes("settings.close").size(), 1U);
  // The 880×620 window itself is kept.
  EXPECT_EQ(window().size(), SettingsWindowController::kInitialSize);

  // Shown once more, it is built anew and follows the pane again.
  controller().show();
  nextTurn();
  ASSERT_NE(controller().view(), nullptr);
  // The rebuilt view picks up the Appearance selection made while the window was closed.
  EXPECT_EQ(window().windowTitle(), "Appearance");
  controller().selection().select(SettingsPane::updates());
  nextTurn();
  EXPECT_EQ(window().windowTitle(), "Updates");
  EXPECT_EQ(m_host.activationPolicy(), SettingsActivationPolicy::regular);
}

TEST_F(SettingsWindowControllerTest, ACreatorMayDropTheControllerWhenItCloses) {
  // release() takes the controller out of the fixture's ownership, so only the callback's
  // deleteLater ends it.
  auto* made = makeController().release();
  QPointer<SettingsWindowController> watched = made;
  made->onDidClose = [made] { made->deleteLater(); };
  made->show();
  made->window().close();
  nextTurn();
  // Deleting the controller from its own close callback is allowed; the close is still logged
  // exactly once.
  EXPECT_TRUE(watched.isNull());
  EXPECT_EQ(modes("settings.close"), std::vector<std::int64_t>{1});
}

TEST_F(SettingsWindowControllerTest, RestoresTheStoredFrameGrownToTheMinimumWithItsTopLeft) {
  QWidget earlier;
  earlier.setGeometry(40, 30, 700, 500);
  // The frame is stored 700×500 at 40,30, which is below the minimum size.
  saveSettingsFrame(earlier, m_preferences, SettingsWindowController::kFrameKey);

  controller().show();
  // The window keeps the stored top-left and is grown to the 800×540 minimum.
  EXPECT_EQ(window().geometry(), QRect(40, 30, 800, 540));

  // Later moves and resizes are stored, and the next window opens there.
  window().setGeometry(60, 50, 900, 640);
  nextTurn();
  // Waits three save delays so a delayed frame save has surely been written before it is read
  // back.
  QTest::qWait(static_cast<int>(SettingsWindowController::kFrameSaveDelay.count()) * 3);
  QWidget stored;
  ASSERT_TRUE(restoreSettingsFrame(stored, m_preferences, SettingsWindowController::kFrameKey));
  EXPECT_EQ(stored.geometry(), QRect(60, 50, 900, 640));
  // A new controller opens at the frame its predecessor stored.
  m_controller.reset();
  controller().show();
  EXPECT_EQ(window().geometry(), QRect(60, 50, 900, 640));
}

TEST_F(SettingsWindowControllerTest, CentresTheWindowWithoutARestorableFrame) {
  // A missing value, text that is not base64, base64 of unrelated bytes and a number all fail to
  // restore a frame.
  const std::vector<std::pair<const char*, QVariant>> stored = {
      {"nothing", QVariant()},
      {"not base64", QVariant(QStringLiteral("!!garbage!!"))},
      {"other bytes", QVariant(QString::fromLatin1(QByteArray("0123456789abcdef").toBase64()))},
      {"a number", QVariant(42.0)},
  };
  for (const auto& [name, value] : stored) {
    shell::MemoryPreferences& preferences = m_preferences;
    // Numbers are stored as numbers and everything else as text, so each wrong type is read back
    // as written.
    if (value.isValid() && value.typeId() == QMetaType::Double) {
      preferences.setNumber(SettingsWindowController::kFrameKey, value.toDouble());
    } else if (value.isValid()) {
      preferences.setText(SettingsWindowController::kFrameKey, value.toString());
    } else {
      preferences.remove(SettingsWindowController::kFrameKey);
    }
    m_controller.reset();
    const QRect screen = window().screen()->availableGeometry();
    EXPECT_EQ(window().size(), SettingsWindowController::kInitialSize) << name;
    // The window must be centred on the screen's available area, allowing one pixel for rounding
    // when halving odd sizes.
    EXPECT_LE((window().geometry().center() - screen.center()).manhattanLength(), 1) << name;
  }
}

}  // namespace
}  // namespace zorvan::settings
