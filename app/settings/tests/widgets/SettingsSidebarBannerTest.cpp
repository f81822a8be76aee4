// The order banner in the sidebar, and the window's Undo command beside it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include "app/settings/SettingsSidebarProviderOrderBanner.h"
#include "app/settings/tests/widgets/SidebarTestWindow.h"

namespace zorvan::settings {
namespace {

using namespace std::chrono_literals;
using testing::SidebarWindow;

constexpr auto kDelay = 60ms;
const QStringList kDefault = shell::defaultProviderIds();
const QStringList kFirst{"privacy", "extensions", "profiles",    "certificates",
                         "disk",    "agents",     "preferences", "history"};
const QStringList kSecond{"history",      "privacy", "extensions", "profiles",
                          "certificates", "disk",    "agents",     "preferences"};

SettingsSidebarOptions quick(bool reduceMotion = false) {
  SettingsSidebarOptions options;
  options.banner.hideDelay = kDelay;
  options.banner.reduceMotion = [reduceMotion] { return reduceMotion; };
  return options;
}

// Long enough for the delay to have passed several times over.
void waitPastTheDelay() { QTest::qWait(static_cast<int>(4 * kDelay.count())); }

TEST(SettingsSidebarBanner, AppearsForAChangedOrderOnlyAndHidesAfterTheDelayWithAFade) {
  SidebarWindow w({}, quick());
  ASSERT_TRUE(w.showActive());
  EXPECT_EQ(w.view->banner(), nullptr);
  EXPECT_FALSE(w.model().moveProviderRows({2}, 3));
  EXPECT_EQ(w.view->banner(), nullptr);

  ASSERT_TRUE(w.model().moveProviderRows({0}, 3));
  SettingsSidebarProviderOrderBanner* banner = w.view->banner();
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->message()->text(), "Check order updated");
  EXPECT_EQ(banner->undoButton()->text(), "Undo");
  EXPECT_EQ(banner->undoButton()->palette().color(QPalette::ButtonText),
            w.window.palette().color(QPalette::Highlight));
  QTRY_VERIFY_WITH_TIMEOUT(banner->isFading(), 2000);
  QTRY_VERIFY_WITH_TIMEOUT(!banner->isContentVisible(), 2000);
  // Faded, not gone: the snapshot stays and Ctrl+Z still undoes.
  EXPECT_EQ(w.view->banner(), banner);
  EXPECT_TRUE(w.parts.store.providerOrderUndo());
}

// The desktop's setting as it stands when the banner hides decides, not the one when it appeared.
TEST(SettingsSidebarBanner, ReducedMotionWhenItHidesHidesAtOnce) {
  struct Case {
    bool whenShown;
    bool whenHiding;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.whenHiding ? "reduced when hiding" : "animated when hiding");
    bool reduce = c.whenShown;
    SettingsSidebarOptions options = quick();
    options.banner.reduceMotion = [&reduce] { return reduce; };
    SidebarWindow w({}, options);
    ASSERT_TRUE(w.showActive());
    ASSERT_TRUE(w.model().moveProviderRows({0}, 3));
    SettingsSidebarProviderOrderBanner* banner = w.view->banner();
    ASSERT_NE(banner, nullptr);
    reduce = c.whenHiding;
    if (c.whenHiding) {
      QTRY_VERIFY_WITH_TIMEOUT(!banner->timer().isVisible(), 2000);
      EXPECT_FALSE(banner->isFading());
      EXPECT_FALSE(banner->isContentVisible());
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(banner->isFading(), 2000);
      QTRY_VERIFY_WITH_TIMEOUT(!banner->isContentVisible(), 2000);
    }
  }
}

TEST(SettingsSidebarBanner, HoverOrKeyboardFocusKeepsIt) {
  SidebarWindow w({}, quick(true));
  ASSERT_TRUE(w.showActive());
  ASSERT_TRUE(w.model().moveProviderRows({0}, 3));
  SettingsSidebarProviderOrderBanner* banner = w.view->banner();

  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), banner->mapToGlobal(QPointF(4, 4)));
  QCoreApplication::sendEvent(banner, &enter);
  waitPastTheDelay();
  EXPECT_TRUE(banner->isContentVisible());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(banner, &leave);
  banner->undoButton()->setFocus();
  waitPastTheDelay();
  EXPECT_TRUE(banner->isContentVisible());

  w.list().setFocus();
  QTRY_VERIFY_WITH_TIMEOUT(!banner->isContentVisible(), 2000);
}

TEST(SettingsSidebarBanner, ANewSnapshotGivesAFreshBannerAndEitherUndoRemovesIt) {
  SidebarWindow w({}, quick(true));
  ASSERT_TRUE(w.showActive());
  ASSERT_TRUE(w.model().moveProviderRows({0}, 3));
  QPointer<SettingsSidebarProviderOrderBanner> first = w.view->banner();
  QTRY_VERIFY_WITH_TIMEOUT(!first->isContentVisible(), 2000);

  ASSERT_TRUE(w.model().moveProviderRows({7}, 0));
  SettingsSidebarProviderOrderBanner* second = w.view->banner();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first.data());
  EXPECT_EQ(second->snapshotId(), w.parts.store.providerOrderUndo()->id);
  EXPECT_TRUE(second->isContentVisible());
  second->undoButton()->setFocus();  // keeps it while the old one goes
  QTRY_VERIFY(first.isNull());

  // Space on the focused Undo button.
  QTest::keyClick(second->undoButton(), Qt::Key_Space);
  EXPECT_EQ(w.parts.store.order(), kFirst);
  EXPECT_EQ(w.view->banner(), nullptr);

  // The window's Undo removes a banner too.
  ASSERT_TRUE(w.model().moveProviderRows({1}, 0));
  ASSERT_NE(w.view->banner(), nullptr);
  w.stack.undo();
  EXPECT_EQ(w.view->banner(), nullptr);
}

TEST(SettingsSidebarBanner, TwoMovesThenTheBannersUndoThenTheWindowsUndoTwice) {
  SidebarWindow w;
  ASSERT_TRUE(w.showActive());
  ASSERT_TRUE(w.model().moveProviderRows({0}, 3));
  ASSERT_TRUE(w.model().moveProviderRows({7}, 0));
  ASSERT_EQ(w.parts.store.order(), kSecond);
  EXPECT_EQ(w.stack.undoText(), "Change Check Order");

  QTest::mouseClick(w.view->banner()->undoButton(), Qt::LeftButton);
  EXPECT_EQ(w.parts.store.order(), kFirst);
  w.stack.undo();
  EXPECT_EQ(w.parts.store.order(), kFirst);  // the second move's undo: the same order once more
  w.stack.undo();
  EXPECT_EQ(w.parts.store.order(), kDefault);
  EXPECT_FALSE(w.stack.canUndo());
  EXPECT_FALSE(w.stack.canRedo());
}

TEST(SettingsSidebarBanner, RestoringDefaultsShowsItAndUndoBringsTheCustomOrderBack) {
  SidebarWindow w({{shell::ProviderSettingsStore::kOrderKey, kSecond}});
  ASSERT_TRUE(w.showActive());
  SettingsSidebarSortToggle& toggle = *w.view->sortToggle();
  toggle.menu()->popup(QPoint());
  EXPECT_TRUE(toggle.restoreAction()->isEnabled());
  toggle.restoreAction()->trigger();
  toggle.menu()->close();
  EXPECT_EQ(w.parts.store.order(), kDefault);
  EXPECT_FALSE(toggle.restoreAction()->isEnabled());
  ASSERT_NE(w.view->banner(), nullptr);
  QTest::mouseClick(w.view->banner()->undoButton(), Qt::LeftButton);
  EXPECT_EQ(w.parts.store.order(), kSecond);
  EXPECT_TRUE(toggle.restoreAction()->isEnabled());
}

}  // namespace
}  // namespace zorvan::settings
