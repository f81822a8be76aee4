#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/settings/window/AppViewModelSidebarScanState.h"
#include "app/shell/tests/ViewModelTestSupport.h"

namespace zorvan::settings {
namespace {

using shell::testing::probe;
using shell::testing::result;
using shell::testing::row;

class AppViewModelSidebarScanStateTest : public shell::testing::ViewModelTest {};

TEST_F(AppViewModelSidebarScanStateTest, ReadsTheModelsCountsAndFollowsItsScans) {
  AppViewModelSidebarScanState state(model());
  QSignalSpy counts(&state, &SidebarScanState::countsChanged);
  QSignalSpy scanning(&state, &SidebarScanState::scanningChanged);

  model().start();
  EXPECT_TRUE(state.scanning());
  ASSERT_EQ(scanning.count(), 1);
  EXPECT_TRUE(scanning.takeFirst().at(0).toBool());

  ASSERT_TRUE(m_backend->completeScan(
      result({probe("profiles", {row("profiles", "profile", "Wi-Fi", "p1"),
                                 row("profiles", "profile", "VPN", "p2")}),
              probe("extensions", {row("extensions", "system", "Filter", "e1")})})));
  EXPECT_FALSE(state.scanning());
  EXPECT_GE(counts.count(), 1);
  EXPECT_EQ(state.count("profiles"), 2);
  EXPECT_EQ(state.count("extensions"), 1);
  EXPECT_EQ(state.count("nope"), 0);
  EXPECT_EQ(state.count("profiles"), model().count("profiles"));
}

}  // namespace
}  // namespace zorvan::settings
