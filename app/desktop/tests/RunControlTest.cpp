/*
 * Checks RunControl's stop and write hand-off. stop() records a signal and reports whether writing
 * had already begun. beginWriting() fails once a stop came first. Only the first signal is kept,
 * and stopSignal() is 0 before any stop.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "app/desktop/RunControl.h"

namespace zorvan::desktop {
namespace {

TEST(RunControl, AStopBeforeWritingForbidsTheWrite) {
  RunControl control;
  EXPECT_FALSE(control.stop(SIGTERM));
  EXPECT_TRUE(control.token().stop_requested());
  EXPECT_FALSE(control.beginWriting());
  EXPECT_EQ(control.stopSignal(), SIGTERM);
}

TEST(RunControl, AStopAfterWritingBeganSaysSoAndKeepsTheFirstSignal) {
  RunControl control;
  EXPECT_EQ(control.stopSignal(), 0);
  ASSERT_TRUE(control.beginWriting());
  // The second stop still reports that writing began, but SIGHUP does not replace SIGINT.
  EXPECT_TRUE(control.stop(SIGINT));
  EXPECT_TRUE(control.stop(SIGHUP));
  EXPECT_EQ(control.stopSignal(), SIGINT);
}

}  // namespace
}  // namespace zorvan::desktop
