#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "app/settings/logic/TitlebarInsetDelivery.h"
#include "app/settings/tests/SettingsTestSupport.h"

namespace zorvan::settings {
namespace {

using BoundInset = testing::BoundValue<double>;

TEST(TitlebarInsetDelivery, DeliversTheLastMeasurementOnceInALaterTurn) {
  TitlebarInsetDelivery delivery;
  std::vector<double> delivered;
  delivery.setOnChange([&](double inset) { delivered.push_back(inset); });
  delivery.measured(28);
  delivery.measured(52);
  EXPECT_TRUE(delivered.empty());  // never inside the measuring pass
  EXPECT_EQ(delivery.pendingValue(), 52);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(delivered, std::vector<double>{52});
  EXPECT_FALSE(delivery.pendingValue());

  delivery.measured(-4);  // a negative measurement becomes 0
  QCoreApplication::processEvents();
  EXPECT_EQ(delivered, (std::vector<double>{52, 0}));
}

TEST(TitlebarInsetDelivery, WriterStoresOnlyChangedValuesIntoTheNewestBinding) {
  TitlebarInsetDelivery delivery;
  BoundInset first{28, {}};
  delivery.setOnChange(insetWriter(first.binding()));
  delivery.measured(28);
  QCoreApplication::processEvents();
  EXPECT_TRUE(first.writes.empty());

  delivery.measured(52);
  QCoreApplication::processEvents();
  EXPECT_EQ(first.value, 52);
  EXPECT_EQ(first.writes, std::vector<double>{52});

  BoundInset second;
  delivery.measured(30);
  delivery.setOnChange(insetWriter(second.binding()));  // a newer binding before delivery
  QCoreApplication::processEvents();
  EXPECT_EQ(first.writes, std::vector<double>{52});
  EXPECT_EQ(second.value, 30);
}

TEST(TitlebarInsetDelivery, DestroyedBeforeDeliveryDeliversNothing) {
  int calls = 0;
  auto delivery = std::make_unique<TitlebarInsetDelivery>();
  delivery->setOnChange([&](double) { ++calls; });
  delivery->measured(28);
  delivery.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
}

TEST(TitlebarInsetDelivery, WithoutCallbackDropsTheValue) {
  TitlebarInsetDelivery delivery;
  delivery.measured(28);
  QCoreApplication::processEvents();
  EXPECT_FALSE(delivery.pendingValue());
}

}  // namespace
}  // namespace zorvan::settings
