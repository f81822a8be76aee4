/*
 * Widget tests of the settings view drive a real controller and window through the shared fixture,
 * then check layout, drag resizing, titles, language rebuilds, the reset confirmation, pane
 * actions, keyboard handling and accessible names. Each test reaches the view through
 * controller(), which builds the controller on first use, and calls nextTurn() after a change so
 * queued updates and deferred deletes run before the assertions. Tests that reset m_controller get
 * a fresh controller and window that read the same in-memory preferences, which is how stored
 * values are checked at startup.
 */
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "app/panel/tests/widgets/AccessibilityWalk.h"
#include "app/settings/SettingsHistoryButtons.h"
#include "app/settings/SettingsSidebarSortToggle.h"
#include "app/settings/SidebarResizeHandleView.h"
#include "app/settings/tests/widgets/SettingsWindowFixture.h"
#include "app/settings/tests/widgets/WidgetTestSupport.h"
#include "app/settings/window/SettingsView.h"
#include "app/shell/text/QtText.h"
#include "app/shell/text/SettingsStrings.h"
#include "contracts/AuditStrings.h"

namespace zorvan::settings {
namespace {

using contracts::AppLanguage;

// Adds nothing to the fixture and only gives these tests their own suite name.
class SettingsViewTest : public testing::SettingsWindowFixture {};

// The visible controls under `root` without an accessible name, leaving out the scroll bars of
// scrolled areas: they have no label of their own, and assistive technology announces them by
// their role and value.
QStringList unnamedControlsBesideScrollBars(QWidget& root) {
  // Starts from every unnamed control and then takes scroll bars back out one at a time.
  QStringList unnamed = testing::unnamedControls(root);
  for (const QAbstractScrollArea* area : root.findChildren<QAbstractScrollArea*>()) {
    for (const QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
      if (bar->isVisible() && bar->accessibleName().isEmpty() && bar->objectName().isEmpty()) {
        // Each visible scroll bar with neither an accessible nor an object name removes one
        // "QScrollBar " entry. Named bars and any other unnamed control still count. If the list
        // holds no such entry, removeOne changes nothing.
        unnamed.removeOne(QStringLiteral("QScrollBar "));
      }
    }
  }
  return unnamed;
}

TEST_F(SettingsViewTest, LaysTheSidebarOutAtTheClampedStoredWidth) {
  struct Case {
    QVariant stored;
    int laidOut;
  };
  // With nothing stored the default 260 is used. The bounds are 200 and 380, so 150 lays out at
  // 200 and 500 at 380, and 301.4 lays out at the whole pixel 301.
  const std::vector<Case> cases = {
      {QVariant(), 260}, {150.0, 200}, {200.0, 200}, {301.4, 301}, {380.0, 380}, {500.0, 380},
  };
  for (const Case& c : cases) {
    if (c.stored.isValid()) {
      m_preferences.setNumber(kSidebarWidthKey, c.stored.toDouble());
    } else {
      m_preferences.remove(kSidebarWidthKey);
    }
    // Dropping the controller makes the next controller() call build a new window, which reads the
    // width from preferences again.
    m_controller.reset();
    controller().show();
    // The column's width is only final once layout has run on the next turn.
    nextTurn();
    EXPECT_EQ(view().sidebarColumn()->width(), c.laidOut) << c.stored.toString().toStdString();
    // Shown clamped, stored as it was.
    EXPECT_EQ(m_preferences.number(kSidebarWidthKey),
              c.stored.isValid() ? std::optional(c.stored.toDouble()) : std::nullopt);
  }
}

TEST_F(SettingsViewTest, DraggingTheHandleResizesTheSidebarWithinItsBounds) {
  controller().show();
  window().resize(1200, 700);
  nextTurn();
  SidebarResizeHandleView& handle = *view().resizeHandle();
  // The handle is the fixed handle width, as tall as the detail area, and sits at the detail's
  // top-left corner.
  EXPECT_EQ(handle.width(), kSidebarResizeHandleWidth);
  EXPECT_EQ(handle.height(), view().detail()->height());
  EXPECT_EQ(handle.mapTo(&window(), QPoint(0, 0)), view().detail()->mapTo(&window(), QPoint(0, 0)));

  // The drag follows the pointer in window coordinates, while the handle moves with the divider.
  const QPoint start = handle.mapTo(&window(), QPoint(6, 300));
  // Maps from the handle's current position on each call, so every travel is measured from the
  // original press point even after the handle has moved with the divider.
  const auto at = [&](int travel) { return handle.mapFrom(&window(), start + QPoint(travel, 0)); };
  QTest::mousePress(&handle, Qt::LeftButton, Qt::NoModifier, at(0));
  QTest::mouseMove(&handle, at(40));
  // The preference is written during the move itself: 260 + 40 = 300. The column only lays out
  // again on the next turn.
  EXPECT_EQ(m_preferences.number(kSidebarWidthKey), 300.0);
  nextTurn();
  EXPECT_EQ(view().sidebarColumn()->width(), 300);
  QTest::mouseMove(&handle, at(400));
  QTest::mouseRelease(&handle, Qt::LeftButton, Qt::NoModifier, at(400));
  nextTurn();
  // 260 + 400 = 660, which clamps to the 380 maximum, both in preferences and on screen.
  EXPECT_EQ(m_preferences.number(kSidebarWidthKey), 380.0);
  EXPECT_EQ(view().sidebarColumn()->width(), 380);
}

TEST_F(SettingsViewTest, ContentStopsAt780WhileTitleAndMaterialsSpanTheDetail) {
  controller().show();
  for (const QSize size : {QSize(800, 540), QSize(1600, 900)}) {
    window().resize(size);
    nextTurn();
    QWidget& detail = *view().detail();
    QWidget& content = *view().content();
    // min picks the parent's width when that is the smaller, so the same check holds at both
    // window sizes without hard-coding the sidebar width.
    const int expected = std::min(kSettingsContentMaxWidth, content.parentWidget()->width());
    EXPECT_EQ(content.width(), expected) << size.width();
    // The content is pinned to the detail's left edge rather than centred.
    EXPECT_EQ(content.mapTo(&detail, QPoint(0, 0)).x(), 0);
    EXPECT_EQ(view().titleLabel()->width(), detail.width());
    EXPECT_EQ(view().titlebarCover()->width(), detail.width());
    // The content takes the height below the title.
    EXPECT_EQ(content.mapTo(&detail, QPoint(0, content.height())).y(), detail.height());
  }
  // The title is set in DemiBold at a pixel size larger than the application font.
  EXPECT_EQ(view().titleLabel()->font().weight(), QFont::DemiBold);
  EXPECT_GT(view().titleLabel()->font().pixelSize(), QApplication::font().pixelSize());
}

TEST_F(SettingsViewTest, ACheckTheCatalogLacksIsTitledWithItsBareIdentifier) {
  controller().show();
  // An id outside the catalog carrying markup: the title must show it literally rather than render
  // it.
  controller().selection().select(SettingsPane::provider("<b>nope</b>"));
  nextTurn();
  EXPECT_EQ(view().titleLabel()->text(), "<b>nope</b>");
  // Plain text format is what keeps the angle brackets visible instead of being read as bold
  // markup.
  EXPECT_EQ(view().titleLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(window().windowTitle(), "<b>nope</b>");
  // The general pane stands in for it.
  EXPECT_NE(view().content()->findChild<QWidget*>("settings-language-picker"), nullptr);
}

TEST_F(SettingsViewTest, ALanguageChangeRebuildsTheViewButKeepsTheResetConfirmation) {
  controller().show();
  nextTurn();
  view().sidebar()->searchField()->setText("disk");
  view().confirmReset();
  QPointer<SettingsSidebarView> before = view().sidebar();

  // This goes to the fake localization only, not to the shared manager the fixture's setLanguage
  // also moves.
  m_fakes.localization.setLanguage(AppLanguage::japanese);
  // Never inside the signal: the old sidebar is still there.
  EXPECT_EQ(view().sidebar(), before);
  nextTurn();
  // The old sidebar was deleted by the deferred delete in nextTurn, so the guarded pointer is now
  // null.
  EXPECT_TRUE(before.isNull());
  // The rebuilt sidebar starts with an empty search field; the earlier "disk" query is not carried
  // over.
  EXPECT_EQ(view().sidebar()->searchField()->text(), "");
  EXPECT_EQ(view().locale().language(), QLocale::Japanese);
  EXPECT_EQ(view().titleLabel()->text(),
            shell::SettingsStrings::text("general", AppLanguage::japanese));
  // Unlike the sidebar, the open reset confirmation survives the rebuild, and its text is
  // retranslated.
  ASSERT_NE(view().resetAlert(), nullptr);
  EXPECT_TRUE(view().resetAlert()->isVisible());
  EXPECT_EQ(view().resetAlert()->text(),
            shell::SettingsStrings::text("reinitializeDataConfirmTitle", AppLanguage::japanese));
  EXPECT_EQ(view().historyButtons()->backButton()->accessibleName(),
            shell::SettingsStrings::text("back", AppLanguage::japanese));
}

TEST_F(SettingsViewTest, ResetConfirmationCancelsWithEscapeAndResetsOnceOnConfirm) {
  ASSERT_TRUE(showActive());
  view().confirmReset();
  // A second request while the box is open must not stack another box.
  view().confirmReset();  // already shown: still one box
  EXPECT_EQ(view().findChildren<SettingsResetAlert*>().size(), 1);
  SettingsResetAlert* alert = view().resetAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->text(), "Reset Detection Data?");
  // The informative text comes from the audit strings, not from the settings strings.
  EXPECT_EQ(alert->informativeText(),
            shell::toQString(contracts::AuditStrings::text("clear_hint", AppLanguage::english)));
  ASSERT_EQ(alert->buttons().size(), 2);
  EXPECT_EQ(alert->cancelButton()->text(), "Cancel");
  EXPECT_EQ(alert->resetButton()->text(), "Reset");
  // Reset carries the destructive role, which sets it apart from Cancel.
  EXPECT_EQ(alert->buttonRole(alert->resetButton()), QMessageBox::DestructiveRole);
  EXPECT_TRUE(alert->isVisible());

  // Escape dismisses the box as a cancel: it is gone after the turn and no clear reached the
  // backend.
  QTest::keyClick(alert, Qt::Key_Escape);
  nextTurn();
  EXPECT_EQ(view().resetAlert(), nullptr);
  EXPECT_EQ(m_backend->clears(), 0);

  view().confirmReset();
  ASSERT_NE(view().resetAlert(), nullptr);
  view().resetAlert()->resetButton()->click();
  // The click only schedules the clear; the backend sees it on the following turn.
  EXPECT_EQ(m_backend->clears(), 0);  // on the next turn
  nextTurn();
  EXPECT_EQ(m_backend->clears(), 1);
  EXPECT_EQ(view().resetAlert(), nullptr);
  nextTurn();
  // A further turn does not repeat the clear, so one confirmation resets exactly once.
  EXPECT_EQ(m_backend->clears(), 1);
}

// The panes get the window's icon, log folder and reset confirmation.
TEST_F(SettingsViewTest, PanesActThroughTheWindow) {
  // Selecting before show means the view is first built on the About pane.
  controller().selection().select(SettingsPane::about());
  controller().show();
  nextTurn();
  auto* icon = view().content()->findChild<QLabel*>("settings-about-icon");
  ASSERT_NE(icon, nullptr);
  // The About icon must carry a pixmap, which the fixture's application icon supplies.
  EXPECT_FALSE(icon->pixmap().isNull());

  controller().selection().select(SettingsPane::privacy());
  nextTurn();
  auto* logs = view().content()->findChild<QAbstractButton*>("settings-open-logs-folder");
  ASSERT_NE(logs, nullptr);
  logs->click();
  ASSERT_FALSE(m_urls.opened().isEmpty());
  // The fake opener records the URL, which must be the logger's directory as a local file URL.
  EXPECT_EQ(m_urls.opened().last(),
            QUrl::fromLocalFile(QString::fromStdString(m_log.logger().logDirectory().string())));

  auto* reset = view().content()->findChild<QAbstractButton*>("settings-reinitialize-data");
  ASSERT_NE(reset, nullptr);
  // The pane's reset button opens the same confirmation that confirmReset shows.
  reset->click();
  ASSERT_NE(view().resetAlert(), nullptr);
  EXPECT_TRUE(view().resetAlert()->isVisible());
}

TEST_F(SettingsViewTest, KeyboardMovesFocusTogglesAndGoesBack) {
  controller().selection().select(SettingsPane::about());
  // Keyboard focus and shortcuts need an active window, hence showActive rather than show.
  ASSERT_TRUE(showActive());
  nextTurn();

  QWidget* first = QApplication::focusWidget();
  // Tab must move the focus to some other widget.
  QTest::keyClick(&window(), Qt::Key_Tab);
  QWidget* second = QApplication::focusWidget();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);

  // Space toggles the checkable control that has the focus.
  QAbstractButton* sort = view().sidebar()->sortToggle()->sortButton();
  sort->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), sort);
  // Space on the focused sort button flips alphabetical sorting in the model.
  QTest::keyClick(sort, Qt::Key_Space);
  EXPECT_TRUE(model().providerSettings().providersSortedAlphabetically());

  // Selecting About from the initial General pane left General on the back stack, so Ctrl+[
  // returns there.
  QTest::keyClick(&window(), Qt::Key_BracketLeft, Qt::ControlModifier);
  EXPECT_EQ(controller().selection().pane(), SettingsPane::general());
}

TEST_F(SettingsViewTest, EveryVisibleControlOfEveryPaneIsNamedAndToolTipsArePlainDescriptions) {
  // Covers every fixed pane, two check panes and an unknown id, which falls back to the general
  // pane.
  const std::vector<SettingsPane> panes = {SettingsPane::general(),
                                           SettingsPane::appearance(),
                                           SettingsPane::privacy(),
                                           SettingsPane::updates(),
                                           SettingsPane::about(),
                                           SettingsPane::provider("profiles"),
                                           SettingsPane::provider("history"),
                                           SettingsPane::provider("nope")};
  ASSERT_TRUE(showActive());
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::japanese}) {
    setLanguage(language);
    for (const SettingsPane& pane : panes) {
      controller().selection().select(pane);
      nextTurn();
      EXPECT_EQ(unnamedControlsBesideScrollBars(window()), QStringList())
          << pane.storedValue().toStdString() << " " << language.rawValue();
      EXPECT_EQ(panel::testing::toolTipsWithoutPlainDescription(&window()), QStringList())
          << pane.storedValue().toStdString() << " " << language.rawValue();
    }
    // The reset box is checked too, then rejected, so the next language starts without it.
    view().confirmReset();
    EXPECT_EQ(testing::unnamedControls(*view().resetAlert()), QStringList());
    view().resetAlert()->reject();
    nextTurn();
  }
}

}  // namespace
}  // namespace zorvan::settings
