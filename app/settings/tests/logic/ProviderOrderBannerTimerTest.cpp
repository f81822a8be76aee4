#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app/settings/logic/ProviderOrderBannerTimer.h"

namespace zorvan::settings {
namespace {

using namespace std::chrono_literals;

constexpr auto kDelay = 40ms;

TEST(ProviderOrderBannerTimer, HidesOnceAfterTheDelay) {
  ProviderOrderBannerTimer timer(kDelay);
  QSignalSpy hidden(&timer, &ProviderOrderBannerTimer::hideRequested);
  timer.start();
  EXPECT_TRUE(timer.isVisible());
  ASSERT_TRUE(hidden.wait(2000));
  EXPECT_FALSE(timer.isVisible());
  timer.setHovering(true);
  timer.setHovering(false);
  QTest::qWait(3 * kDelay.count());
  EXPECT_EQ(hidden.count(), 1);
}

TEST(ProviderOrderBannerTimer, HoverOrFocusKeepsItAndTheDelayRestartsWhenBothEnd) {
  struct Case {
    const char* name;
    void (ProviderOrderBannerTimer::*keep)(bool);
  };
  for (const Case& c : {Case{"hover", &ProviderOrderBannerTimer::setHovering},
                        Case{"focus", &ProviderOrderBannerTimer::setFocused}}) {
    ProviderOrderBannerTimer timer(kDelay);
    QSignalSpy hidden(&timer, &ProviderOrderBannerTimer::hideRequested);
    timer.start();
    (timer.*c.keep)(true);
    EXPECT_TRUE(timer.shouldStayVisible()) << c.name;
    EXPECT_FALSE(timer.isCounting()) << c.name;
    QTest::qWait(3 * kDelay.count());
    EXPECT_TRUE(timer.isVisible()) << c.name;

    (timer.*c.keep)(false);
    EXPECT_TRUE(timer.isCounting()) << c.name;
    EXPECT_TRUE(hidden.wait(2000)) << c.name;
    EXPECT_FALSE(timer.isVisible()) << c.name;
  }
}

TEST(ProviderOrderBannerTimer, OneOfTwoReasonsEndingKeepsTheBanner) {
  ProviderOrderBannerTimer timer(kDelay);
  timer.start();
  timer.setHovering(true);
  timer.setFocused(true);
  timer.setHovering(false);
  EXPECT_FALSE(timer.isCounting());
  QTest::qWait(3 * kDelay.count());
  EXPECT_TRUE(timer.isVisible());
}

}  // namespace
}  // namespace zorvan::settings
